// Files shared between nodes: appending a record under the whole-file lock, in one piece (the
// in-use marker is platform/in_use_marker.h's). Names are used as given (the door's
// working directory when they carry no path).
#pragma once

#include <string>
#include <string_view>

// How an append ended; everything but kAppendDone leaves the file as it was.
enum AppendResult {
    kAppendDone = 0,
    kAppendOpenFailed,   // the file could not be opened or created
    kAppendLockFailed,   // another process held the lock through every retry
    kAppendWriteFailed,  // short or failed write (disk full, ...); the file was cut back
    kAppendCloseFailed,  // the record is written, but closing reported an error
};

// Opens (creating) the file for appending, takes an exclusive lock over all of it, writes the
// bytes as one piece and syncs them, unlocks and closes. A write that does not complete cuts
// the file back to its old length.
AppendResult FileAppendLocked(const std::string& name, std::string_view bytes);

// How many further tries a lock conflict gets (default 3); each stands for 200 ms of trying
// again at short intervals.
void FileSetShareRetries(int retries);
int FileShareRetries();
