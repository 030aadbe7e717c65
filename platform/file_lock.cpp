// Locked appends over POSIX files (fcntl record locks, O_APPEND).
#include "platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>


namespace {

std::atomic<int> shareRetries{3};
// Each further try stands for this long a wait; within it the lock is tried again every
// 10-20 ms, so that a peer's short append never makes a save fail and peers do not retry in
// step with one another.
constexpr long kTryBudgetMs = 200;
constexpr long kPollMs = 10;

// Sets or clears a write lock from offset 0 to the end of all possible data, without waiting.
bool SetWholeFileLock(int fd, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of all possible data
    return fcntl(fd, F_SETLK, &lock) == 0;
}

double NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Takes the lock, trying again at short intervals while another process holds it, for as long
// as the further tries allow.
bool LockWithRetries(int fd) {
    const double deadline = NowMs() + kTryBudgetMs * shareRetries.load();
    unsigned jitter = static_cast<unsigned>(getpid()) * 2654435761u;
    for (;;) {
        if (SetWholeFileLock(fd, F_WRLCK)) return true;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) return false;
        if (NowMs() >= deadline) return false;
        jitter = jitter * 1103515245u + 12345u;
        long pauseMs = kPollMs + static_cast<long>((jitter >> 16) % kPollMs);
        struct timespec pause = {0, pauseMs * 1000L * 1000L};
        nanosleep(&pause, nullptr);
    }
}

// Writes all bytes, continuing after partial writes; false on an error or no progress.
bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Closes a descriptor, retrying nothing; false when close reported an error.
bool CloseFile(int fd) {
    return close(fd) == 0 || errno == EINTR;
}

}  // namespace

void FileSetShareRetries(int retries) {
    shareRetries.store(retries < 0 ? 0 : retries);
}

int FileShareRetries() {
    return shareRetries.load();
}

AppendResult FileAppendLocked(const std::string& name, std::string_view bytes) {
    int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return kAppendOpenFailed;
    if (!LockWithRetries(fd)) {
        CloseFile(fd);
        return kAppendLockFailed;
    }
    struct stat before;
    if (fstat(fd, &before) != 0) {
        SetWholeFileLock(fd, F_UNLCK);
        CloseFile(fd);
        return kAppendWriteFailed;
    }
    bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!written) {
        // Nothing of a partial record may stay behind.
        while (ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
        }
    }
    SetWholeFileLock(fd, F_UNLCK);
    bool closed = CloseFile(fd);
    if (!written) return kAppendWriteFailed;
    return closed ? kAppendDone : kAppendCloseFailed;
}
