// Whole-file reads and the replace-in-one-step write used for files another program reads back
// (the BBS drop file): a new file is written beside the old one and renamed over it, so a
// reader never sees a truncated file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Which file a name named when it was read: its device and inode.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Errors of ReplaceReadFile besides the errno values (FileReplaceErrorText gives their text).
constexpr int kReplaceIsLink = -1;     // the name is a symbolic link
constexpr int kReplaceOtherFile = -2;  // the name no longer names the file that was read

// Reads every byte of a regular file into bytes; false, errno telling why, when it cannot be
// opened or read (a FIFO, a device or a folder: EINVAL, not waited for). With identity, also
// which file was read (a symbolic link followed).
bool ReadWholeFile(const std::string& path, std::string& bytes, FileIdentity* identity = nullptr);

// Creates or truncates the file and writes bytes into it; false on any failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// Reads the file the name itself names, only when it is the file read before (read): never
// through a symbolic link. False, with an errno value or one of the kReplace errors, otherwise.
bool ReadSameFile(const std::string& path, const FileIdentity& read, std::string& bytes,
                  int& error);
// Replaces the contents of the file the name itself names, only when it is the file read before
// and its mode lets this user write it (root: any write bit): writes a new file in the same
// directory with the old file's permissions, flushes it to disk and renames it over the name. A
// symbolic link at the name is never written through, nor replaced. Where the directory may not
// be written but the file may, the file is overwritten where it stands instead, its room reserved
// first. An exclusive lock on the file is held from the check to the rename: a second process
// replacing the same file waits (ten seconds at most) and then finds another file there. False,
// with the old file untouched and an errno value or one of the kReplace errors in error, on any
// failure.
bool ReplaceReadFile(const std::string& path, std::string_view bytes, const FileIdentity& read,
                     int& error);
// The text of an error of the functions above ("Permission denied", "it is a symbolic link").
std::string FileReplaceErrorText(int error);
// Replaces a file's contents by a new file beside the old one (its permissions, owner and group),
// synced, then renamed over it; a symbolic link is followed, so the link stays and its target is
// replaced. False, with the errno in error and the old
// file untouched, on any failure.
bool ReplaceFileByRename(const std::string& path, std::string_view bytes, int& error);

// Writes all bytes to fd, continuing after short writes and interruptions; false on an error
// or when no progress is made (errno tells why).
bool WriteAllBytes(int fd, std::string_view bytes);
