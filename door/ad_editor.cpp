// The ad editor: typing an ad line by line, then the edit menu with List, Re-edit, Save and
// Abort. Written as a state machine over the editor's screens; lines are 1-based here as the
// caller sees them (adLines[k - 1] is line k).
#include <string>

#include "door/door.h"
#include "engine/input.h"
#include "engine/output.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

// Each screen function returns the state to enter next and AdEditor runs the loop, so no screen
// calls another. kDone is the only state that ends the loop.
enum class EditorState {
    kTyping,
    kEditMenu,
    kList,
    kSelectLine,
    kReEdit,
    kConfirmFromLine1,  // line 1 re-edited to empty: Y abandons, N re-edits line 1 again
    kConfirmAbandon,    // A at the edit menu: Y abandons, N goes back to the edit menu
    kSave,
    kDone,
};

// A macro and not a constant, so that it joins the neighbouring string literals at compile time.
// As a literal of its own, its hex escape also cannot run on into the text that follows.
#define BOX_V "\xBA"

// Every prompt is five characters wide, so the ad text lines up. The array must keep one entry per
// line: a missing one would be null, and std::string cannot be built from null.
const char* const kLinePrompts[kAdLineCount] = {
    " 1.>:", " 2.>:", " 3.>:", " 4.>:", " 5.>:", " 6.>:", " 7.>:", " 8.>:", " 9.>:", "10.>:"};

// k must be 1 to kAdLineCount; nothing checks it here. The reference is into the shared adLines,
// so assigning to it changes the ad that SaveAd writes.
std::string& Line(int k) {
    return adLines[k - 1];
}

// The ad's lines, each behind its prompt, up to the first empty line.
void ShowAdLines() {
    // The count is tested first, so k = 11 never reaches Line. Lines behind an empty one stay
    // stored but are not shown, just as BuildAdRecord leaves them out.
    for (int k = 1; k <= kAdLineCount && !Line(k).empty(); ++k)
        DoorPrint(std::string(kLinePrompts[k - 1]) + Line(k), 0, 1, 14);
}

EditorState Typing() {
    for (std::string& line : adLines) line.clear();  // a new ad starts from nothing
    ClearScreen();
    // The 70 and the 10 are plain text here and must be changed together with kAdLineLength and
    // kAdLineCount.
    DoorPrint("Type the ad you wish to enter in the Tolvane's door, 70 characters a line, 10", 0, 1,
              kLightGreen);
    DoorPrint("lines max. When complete, enter a blank line for the edit menu.", 0, 1, kLightGreen);
    InputField(kLinePrompts[0], kAdLineLength, kYellow, kLightGreen);
    Line(1) = door.inputText;
    // With an empty ad, List, Re-edit and Save all lead back to the edit menu; Abort is the choice
    // that leads out.
    if (Line(1).empty()) return EditorState::kEditMenu;
    for (int k = 2; k <= kAdLineCount; ++k) {
        DoorInput(kLinePrompts[k - 1], 0, kAdLineLength, kLightGreen);
        Line(k) = door.inputText;
        if (Line(k).empty()) return EditorState::kEditMenu;
    }
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint("Full", 0, 1, kLightGreen);
    return EditorState::kEditMenu;
}

EditorState EditMenu() {
    // 27 is the width of the text between the side bars, e.g. 7 for "<L>--->", 12 for "List Your
    // Ad" and 8 blanks.
    const std::string rule(27, '\xCD');
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint(">>>> TOLVANE'S EDIT MENU <<<<", 0, 1, kYellow);
    DoorPrint("\xC9" + rule + "\xBB", 0, 1, kYellow);
    DoorPrint(BOX_V "<L>--->List Your Ad        " BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<R>--->Re-edit Your Ad     " BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<S>--->Save Your Ad        " BOX_V, 0, 1, kYellow);
    DoorPrint(BOX_V "<A>--->Abort Your Ad       " BOX_V, 0, 1, kYellow);
    DoorPrint("\xC8" + rule + "\xBC", 0, 1, kYellow);
    DoorPrint("", 0, 1, kYellow);
    DoorPrint("Minutes Remaining:@TIMELEFT@", 0, 1, kLightGreen);
    DoorPrint("", 0, 1, kLightGreen);
    door.allowedKeys = "LlRrSsAa";
    DoorInput("Which Option [L,R,S,A]==>", 0, kHotKey, kWhite);
    // The key filter is shared by later prompts, so it is put back as soon as the answer is in.
    door.allowedKeys = door.allKeys;
    // An empty answer becomes '\0', matches no case and brings the menu up again.
    switch (door.inputText.empty() ? '\0' : door.inputText[0]) {
        case 'L':
        case 'l':
            return EditorState::kList;
        case 'R':
        case 'r':
            return EditorState::kSelectLine;
        case 'S':
        case 's':
            return EditorState::kSave;
        case 'A':
        case 'a':
            return EditorState::kConfirmAbandon;
        default:
            return EditorState::kEditMenu;
    }
}

EditorState List() {
    ClearScreen();
    if (Line(1).empty()) return EditorState::kEditMenu;
    ShowAdLines();
    DoorPrint("", 0, 1, kYellow);
    DoorPrint("@WAIT@", 0, 1, kYellow);
    return EditorState::kEditMenu;
}

// The line to re-edit: an answer of exactly 1 to 10, else the selection again.
EditorState SelectLine(int& lineNumber) {
    for (;;) {
        if (Line(1).empty()) return EditorState::kEditMenu;
        ClearScreen();
        DoorPrint("Select line number to re-edit:", 0, 1, kLightGreen);
        ShowAdLines();
        DoorPrint("", 0, 1, kWhite);
        DoorInput("Edit Which Line==>", 0, 2, kWhite);
        // The whole text is compared, so "0", "07" and "11" ask again. A line past the end is
        // accepted: with three lines, answering 4 adds a fourth.
        for (int k = 1; k <= kAdLineCount; ++k) {
            if (door.inputText == std::to_string(k)) {
                lineNumber = k;
                return EditorState::kReEdit;
            }
        }
    }
}

EditorState ReEdit(int k) {
    std::string number = std::to_string(k);
    DoorPrint("Line " + number + " currently is:", 0, 1, kLightGreen);
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint(std::string(kLinePrompts[k - 1]) + Line(k), 0, 1, 14);
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint("Enter NEW text for line number " + number + ":", 0, 1, kLightGreen);
    DoorPrint("", 0, 1, kLightGreen);
    InputField(kLinePrompts[k - 1], kAdLineLength, kYellow, kLightGreen);
    Line(k) = door.inputText;
    if (k == 1 && Line(1).empty()) return EditorState::kConfirmFromLine1;
    return EditorState::kEditMenu;
}

// The abandon question until Y or N: true for Y.
bool ReallyAbandon() {
    for (;;) {
        DoorPrint("", 0, 1, kLightGreen);
        DoorInput("Really Abort Your Ad - ALL Data Will Be Lost (Y/N)? ", 0, kHotKey, kWhite);
        const std::string& answer = door.inputText;
        if (answer == "Y" || answer == "y") return true;
        if (answer == "N" || answer == "n") return false;
    }
}

}  // namespace

void AdEditor() {
    EditorState state = EditorState::kTyping;
    int lineNumber = 1;
    while (state != EditorState::kDone) {
        switch (state) {
            case EditorState::kTyping:
                state = Typing();
                break;
            case EditorState::kEditMenu:
                state = EditMenu();
                break;
            case EditorState::kList:
                state = List();
                break;
            case EditorState::kSelectLine:
                state = SelectLine(lineNumber);
                break;
            case EditorState::kReEdit:
                state = ReEdit(lineNumber);
                break;
            case EditorState::kConfirmFromLine1:
                lineNumber = 1;
                state = ReallyAbandon() ? EditorState::kDone : EditorState::kReEdit;
                break;
            case EditorState::kConfirmAbandon:
                state = ReallyAbandon() ? EditorState::kDone : EditorState::kEditMenu;
                break;
            case EditorState::kSave:
                // A failed save leaves adLines untouched, so the caller can try again from the
                // menu.
                state = SaveAd() ? EditorState::kDone : EditorState::kEditMenu;
                break;
            case EditorState::kDone:
                break;
        }
    }
}
