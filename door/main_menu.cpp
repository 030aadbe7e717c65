// The main menu: the title box, the menu box, and the dispatch of its six options.
#include <string>

#include "door/door.h"
#include "door/download.h"
#include "engine/input.h"
#include "engine/output.h"
#include "setup/close_door.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

// The CP437 double-line box characters.
#define BOX_TL "\xC9"
// These are macros rather than constants so that the compiler can join them to the label literals
// beside them; each escape is converted before the joining, so a label's first letter is never
// read as another hex digit.
#define BOX_H "\xCD"
#define BOX_TR "\xBB"
#define BOX_V "\xBA"
#define BOX_BL "\xC8"
#define BOX_BR "\xBC"

// A box rule: the corner, width - 2 horizontal bars, the other corner.
std::string Rule(const char* left, int width, const char* right) {
    std::string line = left;
    // Width counts both corners: 29 gives 27 bars, 63 gives 61. A width of 2 or less gives just
    // the two corners.
    for (int i = 0; i < width - 2; ++i) line += BOX_H;
    return line + right;
}

void DrawMainMenu() {
    ClearScreen();
    DoorPrint(Rule(BOX_TL, 63, BOX_TR), 0, 1, kLightGreen);
    DoorPrint(BOX_V "      Tolvane's Version 1.0 - The BEST Way To Advertise!     " BOX_V, 0, 1,
              kLightGreen);
    DoorPrint(Rule(BOX_BL, 63, BOX_BR), 0, 1, kLightGreen);
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint(">>>> TOLVANE'S MAIN MENU <<<<", 0, 1, kYellow);
    DoorPrint(Rule(BOX_TL, 29, BOX_TR), 0, 1, kYellow);
    // Each label is padded to exactly 27 characters to fill the 29-wide box; a longer or shorter
    // one would push the right border out of line.
    DoorPrint(BOX_V "<E>--->Enter A New Ad      " BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<R>--->Read Current Ad's   " BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<D>--->Download Ad Database" BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<H>--->Help Using Tolvane's" BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<N>--->Read Newsletter     " BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<Q>--->Quit Back To BBS    " BOX_V, 0, 1, kYellow);
    DoorPrint(Rule(BOX_BL, 29, BOX_BR), 0, 1, kYellow);
    DoorPrint("", 0, 1, kYellow);
    // The menu is drawn again on every pass of MainMenu's loop, so this macro is printed afresh
    // after each option.
    DoorPrint("Minutes Remaining:@TIMELEFT@", 0, 1, kLightGreen);
    DoorPrint("", 0, 1, kLightGreen);
}

}  // namespace

// The loop has no exit of its own: an option that returns leads back to a redrawn menu, and only Q
// leaves, through CloseDoor.
void MainMenu() {
    for (;;) {
        DrawMainMenu();
        // Both cases are listed because the switch below accepts either.
        door.allowedKeys = "EeRrDdHhNnQq";
        DoorInput("Which Option [E,R,D,H,N,Q]==>", 0, kHotKey, kWhite);
        // Lifted before the dispatch, or the prompts inside the options would be held to the
        // menu's letters.
        door.allowedKeys = door.allKeys;
        // Empty input becomes a NUL, which matches no option, so the menu is simply drawn again.
        char choice = door.inputText.empty() ? '\0' : door.inputText[0];
        switch (choice) {
            case 'E':
            case 'e':
                AdEditor();
                break;
            case 'R':
            case 'r':
                ReadAds();
                break;
            case 'D':
            case 'd':
                // A baudRate of 1 means local mode, with no serial line to send over; D then just
                // redraws the menu.
                if (door.baudRate != 1) DownloadDatabase();
                break;
            case 'H':
            case 'h':
                ShowHelp();
                break;
            case 'N':
            case 'n':
                ShowNewsletter();
                break;
            case 'Q':
            case 'q':
                ClearScreen();
                // Undoes the setting main made before the menu, while the door is still open.
                door.filterControlKeys = 0;
                CloseDoor();
            default:
                break;
        }
    }
}
