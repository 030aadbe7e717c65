// Appending one line to a log file that several processes share. The file is opened for that
// line only, with O_APPEND, and the line goes out whole or not at all, so that the lines of
// nodes writing at the same moment never interleave and no line is glued to a cut one. Nothing
// here waits for long: a FIFO without a reader or a device that would block counts as a file
// that cannot be written, and the lock is waited for a tenth of a second at most.
#pragma once

#include <string>
#include <string_view>

// How an append ended.
enum LogAppendResult {
    kLogWritten = 0,
    kLogNotWritten,  // nothing of the line is in the file
    kLogLeftCut,     // the line was cut short and could not be taken back: write no more to it
};

// Appends the bytes (one whole line, its line end included) to the file, creating it. A regular
// file is written under its own lock (an fcntl lock over all of it, which every node takes for
// its line), and a line cut short by a full disk or a file-size limit is cut off again. The errno
// in error tells why a line was not written.
LogAppendResult LogAppendLine(const std::string& path, std::string_view line, int& error);

// The system's text for an errno value ("Permission denied").
std::string SystemErrorText(int error);
