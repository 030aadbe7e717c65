// A file read one line at a time through a buffer of its own: the display files and the
// configuration file. Lines end in LF; a CR before it stays in the line for the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct LineFile {
    int fd = -1;
    std::unique_ptr<char[]> bytes;  // bytes read and not yet handed out start at `next`
    std::size_t size = 0;           // bytes held
    std::size_t capacity = 0;
    std::size_t next = 0;
    int64_t bufferStart = 0;  // file offset of buffer[0]
    bool ended = false;       // the file has no more bytes to read

    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile();
};

// Opens a regular file for reading (closing what the record held); false when it cannot be
// opened. A FIFO, a device or a folder is not waited for and not opened (errno EINVAL).
bool LineFileOpen(LineFile& file, const std::string& path);
// Reads an open file from its start, through a descriptor of its own (a copy of fd); false when
// none can be had.
bool LineFileOpenDescriptor(LineFile& file, int fd);
bool LineFileIsOpen(const LineFile& file);
// The next line without its LF; false at the end of the file with nothing left, or on a read
// error. The last line counts even without an LF.
bool LineFileRead(LineFile& file, std::string& line);
// The same line as a view into the buffer, good until the next read, seek or close.
bool LineFileReadView(LineFile& file, std::string_view& line);
// The bytes read ahead and not yet handed out (possibly none): good until the next read, seek,
// skip or close. Skip hands out the first n of them (n at most their count).
std::string_view LineFileHeld(const LineFile& file);
void LineFileSkip(LineFile& file, std::size_t n);
// The file offset of the next line, and going back (or forward) to one.
int64_t LineFileTell(const LineFile& file);
bool LineFileSeek(LineFile& file, int64_t offset);
void LineFileClose(LineFile& file);
