// The output engine: every text for the caller and the local work window goes through here.
// Colour codes ("@X1F") become ANSI sequences for the caller and attributes locally; macro
// words become their values. Colours are the sixteen PC colours; -5 leaves them unchanged.
#pragma once

#include <string>
#include <string_view>

constexpr int kKeepColour = -5;

// Sets the colour, runs the time check, writes the text, rings the bell, ends lines.
void DoorPrint(std::string_view text, int beep, int lineFeeds, int colour);
// Warns at 5, 3 and 1 minutes, once each; ends the door at 0.
void TimeWarnings(int minutesLeft);
// Interprets colour codes and macro words and writes the text to both screens.
void WriteCoded(std::string_view text);
// Text from outside (an ad): its colour codes take effect as in WriteCoded, everything else,
// macro words and at-signs included, shows as typed; control characters are left out.
void WriteColourCodesOnly(std::string_view text);
// Clears both screens (a form feed to the caller) and redraws the status line.
void ClearScreen();
// n times: a new line locally, CR LF to the caller.
void LineFeeds(int count);
// BEL to the caller; the local bell only while pageBell is on.
void Beep();
// Builds the caller's colour sequence into out, sets the local attribute, records the colours.
void SetColour(std::string& out, int foreground, int background);
// The ANSI sequence for a PC colour pair, e.g. ESC [1;36;40m for 11 on 0.
std::string AnsiColour(int foreground, int background);
// Sets the attribute of the current local window (foreground 16-31 means blinking).
void SetLocalColour(int foreground, int background);
// Carrier check, then the string into the transmit queue (waiting for room); local: nothing.
void SendRemote(std::string_view s);
// Writes into the current local window at its cursor; newLine 1 appends CR LF.
void PrintLocal(std::string_view s, int newLine);
// True in local mode; otherwise the carrier-detect flag of the port.
bool CarrierPresent();
// Back-spaces over the current line on both screens.
void EraseLine();
// Back-spaces from the local cursor back to column c on both screens.
void EraseFrom(int column);
// "Carrier Dropped..." locally, local mode from now on, then the end of the visit
// (engine/visit_end.h).
[[noreturn]] void HandleCarrierLoss();
