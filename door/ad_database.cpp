// The ad database: SaveAd appends a record under the whole-file lock, in one piece; ReadAds
// shows the file through the display-file viewer (with SAFEADS, the ads' colour codes only).
// The door never rewrites or shortens the file, except that a record whose write fails is cut
// off again; tolvanes-ads rewrites it under the same lock. Under MULTINODE, readers show a
// snapshot: its length is taken under a shared lock that is released before anything is shown,
// so that a save never waits for a caller at a More prompt, and they read it from the descriptor
// the length was taken from, so that a rewrite meanwhile shows them nothing of another file.
// A database that is not a regular file (a FIFO, a device) is never opened for reading or
// saving: the caller is told it could not be opened.
#include "door/ad_database.h"

#include <cmath>
#include <cstdio>

#include "door/door.h"
#include "door/safe_ads.h"
#include "engine/display_file.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "setup/door_log.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

const std::string kRule(70, '=');
constexpr const char* kCrLf = "\r\n";

// What could not be done to the database, for the caller's message.
std::string FailureText(AppendResult result) {
    switch (result) {
        case kAppendOpenFailed:
            return "opened";
        case kAppendLockFailed:
            return "locked (another node is using it)";
        case kAppendLockRefused:
            return "locked (the file system refuses locks)";
        case kAppendCloseFailed:
            return "closed";
        default:
            return "written";
    }
}

// The save's failure of the same kind as a snapshot's, for the message.
AppendResult AsAppendResult(SnapshotResult result) {
    if (result == kSnapshotLockFailed) return kAppendLockFailed;
    if (result == kSnapshotLockRefused) return kAppendLockRefused;
    return kAppendOpenFailed;
}

// The lines of the ad: those before the first empty one.
int AdLineCount() {
    int count = 0;
    while (count < kAdLineCount && !adLines[count].empty()) ++count;
    return count;
}

// Tells the caller that the database could not be read.
void ReadFailure(AppendResult result, bool clearFirst) {
    if (clearFirst) ClearScreen();
    DoorPrint("Sorry @FIRST@, the ad database could not be " + FailureText(result) + ".", 1, 0,
              kLightRed);
    DoorPause(5);
}

}  // namespace

bool AdDatabaseSnapshot(FileSnapshot& snapshot, bool clearFirst) {
    SnapshotResult result = FileSnapshotOpen(kAdDatabase, snapshot);
    if (result == kSnapshotDone) return true;
    ReadFailure(AsAppendResult(result), clearFirst);
    return false;
}

bool AdDatabaseReadable(bool clearFirst) {
    if (PathIsRegularFile(kAdDatabase)) return true;
    ReadFailure(kAppendOpenFailed, clearFirst);
    return false;
}

std::string BuildAdRecord(const std::string& date, const std::string& time,
                          const std::string& name) {
    std::string record = kCrLf;
    record += kRule + kCrLf;
    record += "DATE: " + date + " TIME: " + time + " FROM: " + name + kCrLf;
    record += kRule + kCrLf;
    for (const std::string& line : adLines) {
        if (line.empty()) break;
        record += line + kCrLf;
    }
    record += kRule + kCrLf;
    return record;
}

std::string RecordTimeText() {
    // Rounded up past the last second of the day it stays on 23:59:59, the date's own day.
    long seconds = std::lround(ClockTimeOfDay());
    if (seconds > 86399) seconds = 86399;
    char text[40];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

bool SaveAd() {
    if (adLines[0].empty()) return false;
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint("Saving Your Ad...Please Wait...", 0, 0, kLightGreen);
    // Date and time of the same day, even when midnight passes between the two readings.
    std::string date = ClockDateText();
    std::string time = RecordTimeText();
    if (ClockDateText() != date) {
        date = ClockDateText();
        time = RecordTimeText();
    }
    std::string record = BuildAdRecord(date, time, door.userName);
    AppendResult result = FileAppendLocked(kAdDatabase, record);
    DoorPrint("", 0, 1, kLightGreen);
    const int lines = AdLineCount();
    DoorLog(result == kAppendDone
                ? "ad saved: " + std::to_string(lines) + (lines == 1 ? " line" : " lines")
                : "ad not saved: the database could not be " + FailureText(result));
    if (result != kAppendDone) {
        DoorPrint("Sorry @FIRST@, the ad database could not be " + FailureText(result) + ".", 1, 1,
                  kLightRed);
        // After a failed close the record is written and synced; otherwise nothing is.
        DoorPrint(result == kAppendCloseFailed
                      ? "Your ad was written; it is still in the editor."
                      : "Your ad was not saved; it is still in the editor.",
                  0, 1, kLightRed);
        return false;
    }
    DoorPrint("Saved - Added To Database, Thanks For Posting!", 0, 0, kLightGreen);
    DoorPause(5);
    return true;
}

void ReadAds() {
    ClearScreen();
    if (!FileExists(kAdDatabase)) {
        DoorPrint("Sorry @FIRST@, no ad's were found to read!", 1, 0, kLightRed);
        DoorPause(5);
        return;
    }
    FileSnapshot snapshot;
    if (door.multiNode == 1 ? !AdDatabaseSnapshot(snapshot, false) : !AdDatabaseReadable(false))
        return;
    door.inputColour = 14;
    DoorPrint("Reading Tolvane's Database...", 0, 1, kYellow);
    const LineWriter writeLine = door.safeAds == 1 ? SafeAdWriter() : LineWriter(WriteCoded);
    if (door.multiNode == 1) {
        ShowFileBytes(snapshot.fd, snapshot.length, 1, 1, writeLine);
    } else {
        std::string name = kAdDatabase;
        ShowFile(name, 0, 1, 1, writeLine);
    }
    door.inputColour = 15;
}
