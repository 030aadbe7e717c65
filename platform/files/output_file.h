// A file written in pieces and put in place in one step: the bytes go to a new file beside it,
// which replaces the name only when every byte is written and synced, so that a web server or a
// peer reading the name never sees half a file. Standard output when the name is empty.
#pragma once

#include <string>
#include <string_view>

struct OutputFile {
    std::string path;  // empty: standard output
    std::string temporary;
    int fd = -1;
    bool failed = false;
    int error = 0;
    std::string buffer;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

// Opens the new file beside path (its mode that of the file it replaces, else 0666 less the
// umask), or standard output for an empty path. False, with the errno in out.error.
bool OutputFileOpen(const std::string& path, OutputFile& out);
// Adds bytes (buffered); a failure is kept for OutputFileFinish.
void OutputFileWrite(OutputFile& out, std::string_view bytes);
// Writes what is buffered, syncs and renames the new file over the name (flushes standard
// output). False, with the errno in out.error and the old file untouched, on any failure.
bool OutputFileFinish(OutputFile& out);
// Removes the new file; the old one stays.
void OutputFileAbandon(OutputFile& out);
