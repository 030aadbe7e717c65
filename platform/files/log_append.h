// Appending one line to a log file that several processes share. The file is opened for that
// line only, with O_APPEND, and the line goes out in a single write(), so that the lines of
// nodes writing at the same moment never interleave. Nothing here waits: a FIFO without a
// reader or a device that would block counts as a file that cannot be written.
#pragma once

#include <string>
#include <string_view>

// Appends the bytes (one whole line, its line end included) to the file, creating it; false,
// with the errno in error, when the file cannot be opened or the write is refused or short.
bool LogAppendLine(const std::string& path, std::string_view line, int& error);

// The system's text for an errno value ("Permission denied").
std::string SystemErrorText(int error);
