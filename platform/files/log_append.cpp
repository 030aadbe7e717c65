// One line appended with O_APPEND under the log's own lock, whole or not at all; the errno text
// of a failure.
#include "platform/files/log_append.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

// A node holds the log's lock for one line's write only: a lock held longer than this belongs
// to another program, and the line is written without it.
constexpr int kLockTries = 50;
constexpr long kLockPauseNs = 2L * 1000 * 1000;

// Sets or clears the log's own lock (an fcntl lock over the whole file), trying again for a
// short while when another process holds it; false when it could not be had.
bool SetLogLock(int fd, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (int tries = 0; tries < kLockTries; ++tries) {
        if (fcntl(fd, F_SETLK, &lock) == 0) return true;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) return false;
        struct timespec pause = {0, kLockPauseNs};
        nanosleep(&pause, nullptr);
    }
    return false;
}

ssize_t WriteOnce(int fd, std::string_view bytes) {
    ssize_t n;
    do {
        n = write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    return n;
}

// Takes back the written bytes of a line cut short: the file ends where the write ended (no
// one wrote after it) and is cut back to where the line began. False when it cannot be.
bool TakeBack(int fd, size_t written) {
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat now;
    if (end < static_cast<off_t>(written) || fstat(fd, &now) != 0 || now.st_size != end)
        return false;
    int result;
    while ((result = ftruncate(fd, end - static_cast<off_t>(written))) != 0 && errno == EINTR) {
    }
    return result == 0;
}

}  // namespace

LogAppendResult LogAppendLine(const std::string& path, std::string_view line, int& error) {
    error = 0;
    int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = errno;
        return kLogNotWritten;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool locked = regular && SetLogLock(fd, F_WRLCK);
    LogAppendResult result = kLogWritten;
    ssize_t n = WriteOnce(fd, line);
    size_t written = n > 0 ? static_cast<size_t>(n) : 0;
    if (n < 0) {
        error = errno;
        result = kLogNotWritten;
    } else if (written < line.size()) {
        // Under the lock the rest may follow (no other node writes in between); the write that
        // fails tells why (a full disk, a file-size limit).
        while (locked && written < line.size()) {
            n = WriteOnce(fd, line.substr(written));
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        if (written < line.size()) {
            error = n < 0 ? errno : ENOSPC;
            // What was written of the line is taken back, so that the next line, this node's
            // or another's, starts on a line of its own.
            result = TakeBack(fd, written) ? kLogNotWritten : kLogLeftCut;
        }
    }
    if (locked) SetLogLock(fd, F_UNLCK);
    close(fd);
    return result;
}

std::string SystemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text, which may or may not be the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}
