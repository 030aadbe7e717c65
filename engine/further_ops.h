// Further engine operations beside those the door uses: cursor positioning, centring, special
// print styles, a key poll that never waits, a time adjustment and the modem-line switches.
// They follow the engine's conventions: colours 0-15 (-5 keeps them), DoorState fields for
// answers, baudRate 1 for local mode.
#pragma once

#include <span>
#include <string>
#include <string_view>

// In ANSI mode: sends ESC [row;columnf to the caller and moves the local cursor there (row at
// most 23, column at most 80). Nothing in plain or AVATAR mode.
void GotoXY(int row, int column);
// Sets tabColumn so that the next DoorPrint starts the text centred on 80 columns.
void CentreNext(std::string_view text);
// The characters WriteCoded would show for the text: codes dropped, macro values in place.
// Sends and prints nothing; the action words (@BEEP@, @CLS@, @MORE@, @WAIT@) count as "".
std::string VisibleText(std::string_view text);
// Adds minutes (possibly negative) to the caller's deadline and to timeAdjustment; time is
// taken down to none left, never below.
void AdjustTime(int minutes);
// inputText = a waiting local key, else a waiting key of the caller, else ""; never waits.
std::string GetKey();

// Modem lines and flow control of the caller's port, in remote mode only: flag 1 on,
// anything else off. They return the driver's code (0 when nothing was to be done).
int SetDTR(int flag);
int SetRTS(int flag);
int SetFlowControl(int flag);

// DoorPrint without colour, time check or bell: tab padding, the coded text, line feeds.
void PrintPlain(std::string_view text, int lineFeeds);
// Writes the text character by character, coloured by character class and bracket state.
void PrintHighlighted(std::string_view text, int colour, int lineFeeds);
// Writes texts[0..count-1], each followed by a new line, optionally centred; a space, Ctrl-K
// or Ctrl-X from either keyboard stops the list.
void ShowLines(std::span<const std::string> texts, int centre, int count);
// Writes each character in the next colour of the rainbow cycle, then line feeds and a bell.
void PrintRainbow(std::string_view text, int beep, int lineFeeds, int startColour);
// Two prompts, a bright-white input field (ANSI) or " ? ", then DoorInput of at most
// maxLength characters into inputText.
void PromptWithField(std::string_view firstPrompt, std::string_view secondPrompt, int secondColour,
                     int maxLength, int firstColour);
