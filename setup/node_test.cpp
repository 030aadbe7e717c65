// The node in-use test. The marker says which node and process made it and since when; this
// node holds its lock while inside, so a marker left by a node that died (SIGKILL, a crash, a
// power cut) is known stale and taken over. A marker in any other form (one the sysop made to
// close the door) keeps every node out. Taking a stale marker over removes the work files its
// visit left.
#include "setup/node_test.h"

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/files/files.h"
#include "platform/files/in_use_marker.h"
#include "platform/terminal/terminal_view.h"
#include "setup/close_door.h"
#include "setup/console.h"
#include "setup/door_log.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

// The marker line up to the details of its maker.
std::string MarkerHead() {
    return door.programName + " - Now Busy - Wickport 4.0 (node ";
}

// This node's marker line.
std::string MarkerLine() {
    const long node = std::lround(door.nodeNumber);
    return MarkerHead() + std::to_string(node) + ", process " + std::to_string(MarkerProcessId()) +
           ", since " + ClockDateText() + " " + ClockTimeText() + ")\r\n";
}

// Skips the digits at text[at...]; false when there are none.
bool SkipDigits(std::string_view text, size_t& at) {
    size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
}

bool SkipText(std::string_view text, size_t& at, std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

// True for a marker line of this program's own form, as MarkerLine writes it.
bool IsOwnMarker(std::string_view content) {
    constexpr size_t kSinceLength = 19;  // "mm-dd-yyyy hh:mm:ss"
    size_t at = 0;
    return SkipText(content, at, MarkerHead()) && SkipDigits(content, at) &&
           SkipText(content, at, ", process ") && SkipDigits(content, at) &&
           SkipText(content, at, ", since ") && (at += kSinceLength) <= content.size() &&
           content.substr(at) == ")\r\n" && content.find_first_of("\r\n") == content.size() - 2;
}

// Shows that a stale marker was replaced, and by what it said, on the local screen (and on
// standard error when no one watches it).
void ReportTakeOver(const std::string& stale) {
    const std::string line =
        "Took over a stale " + door.inUseFileName +
        " (its node had ended without closing): " + stale.substr(0, stale.find('\r'));
    DoorLog("stale in-use marker taken over: " + stale.substr(0, stale.find('\r')));
    SetLocalColour(kYellow, kBlack);
    PrintLocal(line, 1);
    ViewFatalLine(line);
}

}  // namespace

void CheckNodeInUse() {
    const MarkerClaim claim = MarkerClaimFor(door.inUseFileName, MarkerLine(), IsOwnMarker);
    switch (claim.outcome) {
        case kMarkerTakenOver:
            ReportTakeOver(claim.staleContent);
            // The work files the ended visit left (a download, a program it ran) go with it.
            for (const char* name :
                 {"TOLVANES.TXT", "TOLVANES.ZIP", "TOLVANES.TMP", kScreenSaveFile})
                FileRemoveIfThere(name);
            [[fallthrough]];
        case kMarkerMade:
            door.inUseFileMade = 1;
            return;
        case kMarkerBusy:
            DoorLog("door in use by another node");
            DoorPrint("Sorry, but " + door.programName + " is in use by the other node.", 0, 1,
                      kLightRed);
            CloseDoor();
        case kMarkerFailed:
            // Without its marker the door cannot keep other nodes out: stop rather than share.
            DoorPrint("Sorry, but " + door.programName + " cannot create its in-use file " +
                          door.inUseFileName + ".",
                      0, 1, kLightRed);
            CloseDoor();
    }
}
