// Files shared between nodes: appending a record under the whole-file lock, in one piece, and
// the length of a consistent snapshot under a shared lock (the in-use marker is
// platform/in_use_marker.h's). Names are used as given (the door's working directory when they
// carry no path).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How an append ended; everything but kAppendDone leaves the file as it was.
enum AppendResult {
    kAppendDone = 0,
    kAppendOpenFailed,   // the file could not be opened or created
    kAppendLockFailed,   // another process held the lock through every retry
    kAppendLockRefused,  // the file system refuses locks (nothing is written unlocked)
    kAppendWriteFailed,  // short or failed write (disk full, ...); the file was cut back
    kAppendCloseFailed,  // the record is written, but closing reported an error
};

// Opens (creating) the file for appending, takes an exclusive lock over all of it, writes the
// bytes as one piece and syncs them, unlocks and closes. A write that does not complete cuts
// the file back to its old length.
AppendResult FileAppendLocked(const std::string& name, std::string_view bytes);

// How a snapshot ended.
enum SnapshotResult {
    kSnapshotDone = 0,
    kSnapshotOpenFailed,   // the file could not be opened (or its length not read)
    kSnapshotLockFailed,   // a writer held the lock through every retry
    kSnapshotLockRefused,  // the file system refuses locks
};

// The length of a consistent snapshot of an append-only file: taken under a shared lock over
// all of it, released at once, so that a writer appending under FileAppendLocked is waited for
// (with the same retries) and its record is wholly in or wholly out. The bytes before that
// length never change afterwards, so they may be read without the lock.
SnapshotResult FileSnapshotLength(const std::string& name, uintmax_t& length);
// Cuts the file back to length when it is longer (a copy taken past a snapshot); true when it
// is no longer than length afterwards.
bool FileCutTo(const std::string& name, uintmax_t length);

// How many further tries a lock conflict gets (default 3); each stands for 200 ms of trying
// again at short intervals.
void FileSetShareRetries(int retries);
int FileShareRetries();
