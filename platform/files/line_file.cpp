// Buffered line reading over read(2).
#include "platform/files/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The buffer's size, and the least room a read is given: a read takes whatever room the buffer
// has (fewer, larger reads), and the buffer grows only for a line longer than what it holds.
constexpr std::size_t kBufferBytes = 32768;
constexpr std::size_t kLeastRead = 8192;

// Reads into the room left in the buffer, dropping what was handed out first; false at the end
// of the file or on an error.
bool Fill(LineFile& file) {
    if (file.ended) return false;
    if (file.next > 0) {
        std::memmove(file.bytes.get(), file.bytes.get() + file.next, file.size - file.next);
        file.size -= file.next;
        file.bufferStart += static_cast<int64_t>(file.next);
        file.next = 0;
    }
    if (file.capacity - file.size < kLeastRead) {
        // The first read, or a line longer than what is held: a larger buffer (not cleared).
        std::size_t capacity = std::max({2 * file.capacity, file.size + kLeastRead, kBufferBytes});
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (file.size > 0) std::memcpy(bytes.get(), file.bytes.get(), file.size);
        file.bytes = std::move(bytes);
        file.capacity = capacity;
    }
    ssize_t n;
    do {
        n = read(file.fd, file.bytes.get() + file.size, file.capacity - file.size);
    } while (n < 0 && errno == EINTR);
    if (n > 0) file.size += static_cast<std::size_t>(n);
    if (n <= 0) file.ended = true;
    return n > 0;
}

}  // namespace

LineFile::~LineFile() {
    LineFileClose(*this);
}

bool LineFileOpen(LineFile& file, const std::string& path) {
    LineFileClose(file);
    // Not waiting for a FIFO's writer; a regular file reads the same either way.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    return true;
}

bool LineFileOpenDescriptor(LineFile& file, int fd) {
    LineFileClose(file);
    file.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (file.fd >= 0 && LineFileSeek(file, 0)) return true;
    LineFileClose(file);
    return false;
}

bool LineFileIsOpen(const LineFile& file) {
    return file.fd >= 0;
}

bool LineFileReadView(LineFile& file, std::string_view& line) {
    if (file.fd < 0) return false;
    std::size_t searched = file.next;
    for (;;) {
        const char* held = file.bytes.get();
        const void* lf = held ? std::memchr(held + searched, '\n', file.size - searched) : nullptr;
        if (lf) {
            std::size_t end = static_cast<const char*>(lf) - held;
            line = std::string_view(held + file.next, end - file.next);
            file.next = end + 1;
            return true;
        }
        searched = file.size - file.next;  // offset after Fill moves the rest down
        if (!Fill(file)) {
            if (file.next == file.size) return false;
            line = std::string_view(file.bytes.get() + file.next, file.size - file.next);
            file.next = file.size;
            return true;
        }
    }
}

bool LineFileRead(LineFile& file, std::string& line) {
    std::string_view view;
    if (!LineFileReadView(file, view)) return false;
    line.assign(view);
    return true;
}

std::string_view LineFileHeld(const LineFile& file) {
    if (file.fd < 0 || !file.bytes) return {};
    return std::string_view(file.bytes.get() + file.next, file.size - file.next);
}

void LineFileSkip(LineFile& file, std::size_t n) {
    file.next += std::min(n, file.size - file.next);
}

int64_t LineFileTell(const LineFile& file) {
    return file.bufferStart + static_cast<int64_t>(file.next);
}

bool LineFileSeek(LineFile& file, int64_t offset) {
    if (file.fd < 0 || lseek(file.fd, offset, SEEK_SET) < 0) return false;
    file.size = 0;
    file.next = 0;
    file.bufferStart = offset;
    file.ended = false;
    return true;
}

void LineFileClose(LineFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    file.bytes.reset();
    file.size = 0;
    file.capacity = 0;
    file.next = 0;
    file.bufferStart = 0;
    file.ended = false;
}
