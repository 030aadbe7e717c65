// Files shared between nodes: appending a record under the whole-file lock, in one piece, the
// length of a consistent snapshot under a shared lock, and holding the lock while the file is
// read and replaced (the in-use marker is platform/files/in_use_marker.h's). Names are used as
// given (the door's working directory when they carry no path).
#pragma once

#include <cstdint>
#include <functional>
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
// the file back to its old length. What is not a regular file is not opened (no wait on a
// FIFO): kAppendOpenFailed.
AppendResult FileAppendLocked(const std::string& name, std::string_view bytes);

// How a snapshot ended.
enum SnapshotResult {
    kSnapshotDone = 0,
    kSnapshotOpenFailed,   // the file could not be opened (or its length not read)
    kSnapshotLockFailed,   // a writer held the lock through every retry
    kSnapshotLockRefused,  // the file system refuses locks
};

// A consistent snapshot of an append-only file: the length is taken under a shared lock over all
// of it, released at once, so that a writer appending under FileAppendLocked is waited for (with
// the same retries) and its record is wholly in or wholly out. The bytes before that length
// never change afterwards, so they may be read without the lock, from the descriptor kept here:
// a rewrite that renames a new file over the name meanwhile leaves them as they were.
struct FileSnapshot {
    int fd = -1;
    uintmax_t length = 0;

    FileSnapshot() = default;
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;
    ~FileSnapshot();
};
// Takes the snapshot (closing what the record held). What is not a regular file (a FIFO, a
// device, a folder) is not opened: kSnapshotOpenFailed, without waiting.
SnapshotResult FileSnapshotOpen(const std::string& name, FileSnapshot& snapshot);
void FileSnapshotClose(FileSnapshot& snapshot);
// The snapshot's length only.
SnapshotResult FileSnapshotLength(const std::string& name, uintmax_t& length);
// Cuts the file back to length when it is longer (a copy taken past a snapshot); true when it
// is no longer than length afterwards.
bool FileCutTo(const std::string& name, uintmax_t length);

// The error of FileLockWhole for what is not a regular file.
constexpr int kNotARegularFile = -1;

// A file open under the whole-file lock (fd -1 when none).
struct LockedFile {
    int fd = -1;
};

// Opens an existing file and takes the whole-file lock, shared (others may read) or exclusive
// (the lock of the door's save), waiting for as long as another process holds it; onWait runs
// once, before the wait, when it has to wait. False, with the errno in error, when the file
// cannot be opened or locked; kNotARegularFile in error, without waiting, for a FIFO, a device
// or a folder.
bool FileLockWhole(const std::string& name, bool exclusive, const std::function<void()>& onWait,
                   LockedFile& file, int& error);
// Reads every byte of the locked file.
bool FileReadLocked(const LockedFile& file, std::string& bytes, int& error);
// Releases the lock and closes the file.
void FileUnlockWhole(LockedFile& file);
// The locked file's length now.
bool FileLockedLength(const LockedFile& file, uintmax_t& length, int& error);
// Releases the lock but keeps the file open: what was read as its length stays readable as it
// was, since the door only appends and a rewrite renames a new file over the name.
void FileReleaseLock(LockedFile& file);
// Reads up to size bytes at offset into buffer; got is 0 at the end of the file.
bool FileReadAt(const LockedFile& file, uintmax_t offset, char* buffer, size_t size, size_t& got,
                int& error);
// Appends the bytes at the end of a file held under the exclusive lock, as one piece, and syncs
// them; a write that does not complete cuts the file back to its old length.
bool FileAppendToLocked(const LockedFile& file, std::string_view bytes, int& error);

// How many further tries a lock conflict gets (default 3); each stands for 200 ms of trying
// again at short intervals.
void FileSetShareRetries(int retries);
int FileShareRetries();
