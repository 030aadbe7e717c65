// Locked appends, shared-lock snapshots and whole-file locks held for a rewrite over POSIX
// files (fcntl record locks, O_APPEND). A rewrite puts a
// new file in place by a rename while it holds the lock on the old one; whoever then gets the
// lock on the old file finds that its name names another file now and opens the name again.
#include "platform/files/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>

#include "platform/files/file_replace.h"

namespace {

std::atomic<int> shareRetries{3};
// Each further try stands for this long a wait; within it the lock is tried again every
// 10-20 ms, so that a peer's short append never makes a save fail and peers do not retry in
// step with one another.
constexpr long kTryBudgetMs = 200;
constexpr long kPollMs = 10;

// Sets or clears a lock (F_WRLCK, F_RDLCK or F_UNLCK) from offset 0 to the end of all possible
// data, without waiting.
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
// as the further tries allow: 0 when taken, EAGAIN when still held by another, else the error
// of a file system that refuses the lock (ENOLCK, EOPNOTSUPP, ...).
int LockWithRetries(int fd, short type = F_WRLCK) {
    const double deadline = NowMs() + kTryBudgetMs * shareRetries.load();
    unsigned jitter = static_cast<unsigned>(getpid()) * 2654435761u;
    for (;;) {
        if (SetWholeFileLock(fd, type)) return 0;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) return errno;
        if (NowMs() >= deadline) return EAGAIN;
        jitter = jitter * 1103515245u + 12345u;
        long pauseMs = kPollMs + static_cast<long>((jitter >> 16) % kPollMs);
        struct timespec pause = {0, pauseMs * 1000L * 1000L};
        nanosleep(&pause, nullptr);
    }
}

// True when the name still names the file open on fd (no rewrite renamed another over it).
bool NamesOpenFile(const std::string& name, int fd) {
    struct stat open, named;
    if (fstat(fd, &open) != 0 || stat(name.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// How often a lock is taken again on a name that a rewrite has just given a new file.
constexpr int kReopenTries = 5;

// Closes a descriptor, retrying nothing; false when close reported an error.
bool CloseFile(int fd) {
    return close(fd) == 0 || errno == EINTR;
}

// Opens a regular file without waiting for a FIFO's other end or a device; -1 with errno, EINVAL
// for what is not a regular file.
int OpenRegular(const std::string& name, int flags) {
    int fd = open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        CloseFile(fd);
        errno = EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

void FileSetShareRetries(int retries) {
    shareRetries.store(retries < 0 ? 0 : retries);
}

int FileShareRetries() {
    return shareRetries.load();
}

AppendResult FileAppendLocked(const std::string& name, std::string_view bytes) {
    int fd = -1;
    for (int tries = 1;; ++tries) {
        fd = OpenRegular(name, O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0) return kAppendOpenFailed;
        if (int error = LockWithRetries(fd); error != 0) {
            CloseFile(fd);
            return error == EAGAIN ? kAppendLockFailed : kAppendLockRefused;
        }
        // Appended to a file that a rewrite has just replaced, the record would be lost.
        if (NamesOpenFile(name, fd)) break;
        SetWholeFileLock(fd, F_UNLCK);
        CloseFile(fd);
        if (tries == kReopenTries) return kAppendLockFailed;
    }
    struct stat before;
    if (fstat(fd, &before) != 0) {
        SetWholeFileLock(fd, F_UNLCK);
        CloseFile(fd);
        return kAppendWriteFailed;
    }
    bool written = WriteAllBytes(fd, bytes) && fsync(fd) == 0;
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

FileSnapshot::~FileSnapshot() {
    FileSnapshotClose(*this);
}

SnapshotResult FileSnapshotOpen(const std::string& name, FileSnapshot& snapshot) {
    FileSnapshotClose(snapshot);
    for (int tries = 1;; ++tries) {
        int fd = OpenRegular(name, O_RDONLY);
        if (fd < 0) return kSnapshotOpenFailed;
        if (int error = LockWithRetries(fd, F_RDLCK); error != 0) {
            CloseFile(fd);
            return error == EAGAIN ? kSnapshotLockFailed : kSnapshotLockRefused;
        }
        // A rewrite that renamed a new file over the name while the lock was waited for: the
        // snapshot is of the new one.
        if (!NamesOpenFile(name, fd) && tries < kReopenTries) {
            SetWholeFileLock(fd, F_UNLCK);
            CloseFile(fd);
            continue;
        }
        // No writer holds the lock now, so the file ends after a whole record.
        struct stat now;
        bool known = fstat(fd, &now) == 0;
        SetWholeFileLock(fd, F_UNLCK);
        if (!known) {
            CloseFile(fd);
            return kSnapshotOpenFailed;
        }
        snapshot.fd = fd;
        snapshot.length = static_cast<uintmax_t>(now.st_size);
        return kSnapshotDone;
    }
}

void FileSnapshotClose(FileSnapshot& snapshot) {
    if (snapshot.fd >= 0) CloseFile(snapshot.fd);
    snapshot.fd = -1;
    snapshot.length = 0;
}

SnapshotResult FileSnapshotLength(const std::string& name, uintmax_t& length) {
    FileSnapshot snapshot;
    SnapshotResult result = FileSnapshotOpen(name, snapshot);
    if (result == kSnapshotDone) length = snapshot.length;
    return result;
}

bool FileCutTo(const std::string& name, uintmax_t length) {
    struct stat now;
    if (stat(name.c_str(), &now) != 0) return false;
    if (static_cast<uintmax_t>(now.st_size) <= length) return true;
    int result;
    while ((result = truncate(name.c_str(), static_cast<off_t>(length))) != 0 && errno == EINTR) {
    }
    return result == 0;
}

bool FileLockWhole(const std::string& name, bool exclusive, const std::function<void()>& onWait,
                   LockedFile& file, int& error) {
    bool waited = false;
    for (int tries = 1;; ++tries) {
        int fd = OpenRegular(name, exclusive ? O_RDWR : O_RDONLY);
        if (fd < 0) {
            error = errno == EINVAL ? kNotARegularFile : errno;
            return false;
        }
        struct flock lock = {};
        lock.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
        lock.l_whence = SEEK_SET;
        int result = fcntl(fd, F_SETLK, &lock);
        if (result != 0 && (errno == EACCES || errno == EAGAIN)) {
            if (!waited && onWait) onWait();
            waited = true;
            do {
                result = fcntl(fd, F_SETLKW, &lock);
            } while (result != 0 && errno == EINTR);
        }
        if (result != 0) {
            error = errno;
            CloseFile(fd);
            return false;
        }
        if (NamesOpenFile(name, fd) || tries == kReopenTries) {
            file.fd = fd;
            return true;
        }
        CloseFile(fd);  // another rewrite put a new file in place meanwhile
    }
}

bool FileReadLocked(const LockedFile& file, std::string& bytes, int& error) {
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(file.fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) return true;
        bytes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

void FileUnlockWhole(LockedFile& file) {
    if (file.fd < 0) return;
    SetWholeFileLock(file.fd, F_UNLCK);
    CloseFile(file.fd);
    file.fd = -1;
}

bool FileLockedLength(const LockedFile& file, uintmax_t& length, int& error) {
    struct stat now;
    if (fstat(file.fd, &now) != 0) {
        error = errno;
        return false;
    }
    length = static_cast<uintmax_t>(now.st_size);
    return true;
}

void FileReleaseLock(LockedFile& file) {
    if (file.fd >= 0) SetWholeFileLock(file.fd, F_UNLCK);
}

bool FileReadAt(const LockedFile& file, uintmax_t offset, char* buffer, size_t size, size_t& got,
                int& error) {
    for (;;) {
        ssize_t n = pread(file.fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        got = static_cast<size_t>(n);
        return true;
    }
}

bool FileAppendToLocked(const LockedFile& file, std::string_view bytes, int& error) {
    struct stat before;
    if (fstat(file.fd, &before) != 0 || lseek(file.fd, before.st_size, SEEK_SET) < 0) {
        error = errno;
        return false;
    }
    if (WriteAllBytes(file.fd, bytes) && fsync(file.fd) == 0) return true;
    error = errno;
    while (ftruncate(file.fd, before.st_size) != 0 && errno == EINTR) {
    }
    return false;
}
