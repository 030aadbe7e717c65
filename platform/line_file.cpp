// Buffered line reading over read(2).
#include "platform/line_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Splits a file into lines from a buffer that grows in chunks. LineFileRead hands out the bytes
// from next up to an LF and has Fill read more when it finds none. bufferStart is the file offset
// of the buffer's first byte, so LineFileTell can give a position that LineFileSeek returns to,
// though the descriptor itself has read ahead.
constexpr std::size_t kChunk = 16384;

// Appends up to kChunk bytes to the buffer, dropping what was handed out first; false at the
// end of the file or on an error.
bool Fill(LineFile& file) {
    if (file.ended) return false;
    if (file.next > 0) {
        file.buffer.erase(0, file.next);
        file.bufferStart += static_cast<int64_t>(file.next);
        file.next = 0;
    }
    std::size_t had = file.buffer.size();
    file.buffer.resize(had + kChunk);
    ssize_t n;
    do {
        n = read(file.fd, file.buffer.data() + had, kChunk);
    } while (n < 0 && errno == EINTR);
    // Cuts off the part read did not fill, whose zero bytes would otherwise pass as file contents.
    file.buffer.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) file.ended = true;
    return n > 0;
}

}  // namespace

LineFile::~LineFile() {
    LineFileClose(*this);
}

bool LineFileOpen(LineFile& file, const std::string& path) {
    LineFileClose(file);
    file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return file.fd >= 0;
}

bool LineFileIsOpen(const LineFile& file) {
    return file.fd >= 0;
}

bool LineFileRead(LineFile& file, std::string& line) {
    if (file.fd < 0) return false;
    std::size_t searched = file.next;
    for (;;) {
        const char* start = file.buffer.data() + searched;
        const void* lf = std::memchr(start, '\n', file.buffer.size() - searched);
        if (lf) {
            std::size_t end = static_cast<const char*>(lf) - file.buffer.data();
            line.assign(file.buffer, file.next, end - file.next);
            file.next = end + 1;
            return true;
        }
        // With next at 10 and 16 bytes held, 6 are left; Fill moves them to 0 and the search
        // resumes at 6, not over them again.
        searched = file.buffer.size() - file.next;  // offset after Fill moves the rest down
        if (!Fill(file)) {
            // A last line without LF is still handed out; a file ending in LF gives no empty line
            // after it.
            if (file.next == file.buffer.size()) return false;
            line.assign(file.buffer, file.next, std::string::npos);
            file.next = file.buffer.size();
            return true;
        }
    }
}

int64_t LineFileTell(const LineFile& file) {
    return file.bufferStart + static_cast<int64_t>(file.next);
}

bool LineFileSeek(LineFile& file, int64_t offset) {
    // A failed seek leaves the buffer and the position as they were.
    if (file.fd < 0 || lseek(file.fd, offset, SEEK_SET) < 0) return false;
    file.buffer.clear();
    file.next = 0;
    file.bufferStart = offset;
    file.ended = false;
    return true;
}

void LineFileClose(LineFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    file.buffer.clear();
    file.next = 0;
    file.bufferStart = 0;
    file.ended = false;
}
