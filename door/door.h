// The door's own dialogue: the fields it keeps for the whole visit and its screens (main menu,
// ad editor, ad database, help and newsletter). Everything goes through the kit.
#pragma once

#include <array>
#include <string>

constexpr int kAdLineCount = 10;
constexpr int kAdLineLength = 70;

// Field 5 of the configuration file: the node's serial port, passed to the protocol scripts.
extern std::string protocolPort;
// Field 6 of the configuration file: the locked modem speed, or 0.
extern std::string protocolSpeed;
// The ad being edited, lines 1 to 10 at index 0 to 9; kept for the whole visit.
extern std::array<std::string, kAdLineCount> adLines;

// The main menu loop; never returns (Quit ends the program through CloseDoor).
[[noreturn]] void MainMenu();
// E: types an ad, then the edit menu; returns to the main menu after a save or an abandon.
void AdEditor();
// Appends the ad in adLines to TOLVANES.DAT; true when it was saved.
bool SaveAd();
// R: shows TOLVANES.DAT, a screenful at a time.
void ReadAds();
// H: the built-in help text.
void ShowHelp();
// N: the sysop's newsletter NEWSLTR (NEWSLTRG for an ANSI caller), if there is one.
void ShowNewsletter();
