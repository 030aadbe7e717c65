// Whole-file reads and the replace-in-one-step write used for files another program reads back
// (the BBS drop file): a new file is written beside the old one and renamed over it, so a
// reader never sees a truncated file.
#pragma once

#include <string>
#include <string_view>

// Reads every byte of the file into bytes; false, errno telling why, when it cannot be opened or
// read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Creates or truncates the file and writes bytes into it; false on any failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// Replaces the file's contents with bytes: writes a new file in the same directory with the old
// file's permissions, flushes it to disk and renames it over the old one. A symbolic link is
// followed, so the link stays and its target is replaced. False, with the old file untouched
// and errno telling why, on any failure. Where the directory may not be written but the file may,
// the file is overwritten where it stands instead.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
// The same without the overwrite in place: a new file beside the old one (its permissions,
// owner and group), synced, then renamed over it. False, with the errno in error and the old
// file untouched, on any failure.
bool ReplaceFileByRename(const std::string& path, std::string_view bytes, int& error);

// Writes all bytes to fd, continuing after short writes and interruptions; false on an error
// or when no progress is made (errno tells why).
bool WriteAllBytes(int fd, std::string_view bytes);
