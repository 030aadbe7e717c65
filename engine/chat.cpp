// The sysop's chat with the caller, run inside DoorInput: start, end, and the word wrap of the
// chat line at column 79.
#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/input_run.h"
#include "engine/output.h"
#include "engine/time_limit.h"
#include "platform/clock.h"
#include "setup/setup.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

void StartChat(InputRun& run) {
    LineFeeds(3);
    DoorPrint("Sysop started chat at " + ClockHoursMinutes(), 0, 1, kWhite);
    LineFeeds(1);
    const std::string greeting = "Hello, " + door.userName + ". This is " + door.sysopName + ". ";
    DoorPrint(greeting, 0, 0, kLightGreen);
    run.savedText = door.inputText;
    door.inputText = greeting;
    run.savedMaxLength = run.maxLength;
    run.maxLength = 0;
    run.savedAllowedKeys = door.allowedKeys;
    door.allowedKeys = door.allKeys;
    run.savedEchoMask = door.echoMask;
    door.echoMask = "";
    run.chatRunning = true;
    run.wrapPending = false;
    run.chatStart = ClockWholeSeconds();
    DoorLog("chat started");
}

void EndChat(InputRun& run) {
    run.chatRunning = false;
    LineFeeds(3);
    DoorPrint("Sysop ended chat at " + ClockHoursMinutes(), 0, 1, kWhite);
    door.inputText = "";
    LineFeeds(2);
    door.allowedKeys = run.savedAllowedKeys;
    door.echoMask = run.savedEchoMask;
    run.maxLength = run.savedMaxLength;
    const int64_t given = AddChatTime(run.chatStart);
    DoorLog("chat ended: " + std::to_string(given) + " minutes given back");
    door.inputText = run.savedText;
}

void ChatWordWrap() {
    const size_t space = door.inputText.rfind(' ');
    if (space == std::string::npos) {
        door.inputText = "";
        return;
    }
    EraseFrom(static_cast<int>(space) + 1);
    LineFeeds(1);
    door.inputText = door.inputText.substr(space + 1);
    // The word is shown again as typed: what the caller types is never read as codes.
    DoorPrint("", 0, 0, kKeepColour);
    EchoText(door.inputText);
}
