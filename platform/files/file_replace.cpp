// Whole-file reads, the write-beside-then-rename replacement of a file, and the replacement of a
// file read before that is checked to be that file still, under a lock on it that other nodes
// replacing the same file wait for.
#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// How long a replacement waits for another process's replacement of the same file to end.
constexpr int kLockWaitMs = 10000;

// The file a path names after following symbolic links; the path itself when it is none.
std::string ResolvedTarget(const std::string& path) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// Reads from fd to its end.
bool ReadAll(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

bool SameFile(const struct stat& st, const FileIdentity& read) {
    return static_cast<uint64_t>(st.st_dev) == read.device &&
           static_cast<uint64_t>(st.st_ino) == read.inode;
}

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool InGroup(gid_t group) {
    if (group == getegid()) return true;
    gid_t groups[256];
    int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == group) return true;
    return false;
}

// Whether the file's mode lets this user write it; root keeps to a file that no one may write.
bool ModeLetsWrite(const struct stat& st) {
    const uid_t user = geteuid();
    if (user == 0) return (st.st_mode & 0222) != 0;
    if (st.st_uid == user) return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// Opens the name itself (no symbolic link followed, no wait on a FIFO or device) and checks that
// it is the file read before; -1 with the error otherwise.
int OpenSameFile(const std::string& path, int flags, const FileIdentity& read, int& error) {
    int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat link;
        error = errno == ELOOP && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
                    ? kReplaceIsLink
                    : errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !SameFile(st, read)) {
        error = kReplaceOtherFile;
        close(fd);
        return -1;
    }
    return fd;
}

// Writes all bytes to fd from offset 0 on.
bool WriteAllBytesAtStart(int fd, std::string_view bytes) {
    return lseek(fd, 0, SEEK_SET) == 0 && WriteAllBytes(fd, bytes);
}

// Makes sure the file can grow to size before a byte of it is overwritten: the blocks are
// reserved without changing its length (where the file system can), and a file-size limit is
// looked at first. False, errno telling why, when the room is not there.
bool ReserveRoom(int fd, off_t size) {
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
    return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;  // else it is not supported
}

// Overwrites the file where it stands: for a file that may be written in a directory that may
// not, where no new file can be made beside it. The room for a longer text is reserved first; a
// write that fails all the same puts the old bytes back. A shorter text is written with blanks
// and a line end up to the old length before the file is cut to it, so that the file is never
// the new text followed by a piece of the old.
bool OverwriteInPlace(const std::string& path, std::string_view bytes, const FileIdentity& read,
                      int& error) {
    int fd = OpenSameFile(path, O_RDWR, read, error);
    if (fd < 0) return false;
    std::string old;
    bool ok = ReadAll(fd, old);
    if (ok && bytes.size() > old.size()) ok = ReserveRoom(fd, static_cast<off_t>(bytes.size()));
    if (ok) {
        std::string text(bytes);
        if (old.size() > text.size()) {
            text.append(old.size() - text.size() - 1, ' ');
            text += '\n';
        }
        ok = WriteAllBytesAtStart(fd, text);
        if (!ok) {
            error = errno;
            (void)!WriteAllBytesAtStart(fd, old);
            (void)!ftruncate(fd, static_cast<off_t>(old.size()));
            (void)!fsync(fd);
            close(fd);
            return false;
        }
        ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
    }
    if (!ok) error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok;
}

// Takes an exclusive lock on the open file, waiting a while for a process that holds it; false
// with errno (EWOULDBLOCK after the wait) when another holds it still. A file system that has no
// locks counts as locked: the file is replaced as it would be without them.
bool LockForReplace(int fd) {
    for (int waited = 0;; waited += 10) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return true;
        if (errno != EWOULDBLOCK || waited >= kLockWaitMs) return false;
        timespec pause = {0, 10 * 1000000};
        nanosleep(&pause, nullptr);
    }
}

// The directory part of a path, "." when it names none.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes bytes into a new file beside target with old's permissions, owner and group, syncs it
// and renames it over target.
bool RenameNewFileOver(const std::string& target, const struct stat& old, std::string_view bytes,
                       int& error) {
    // A short name of its own, so that a file whose name is near the longest allowed gets one.
    std::string pattern = DirectoryOf(target) + "/.tolvanes-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = errno;
        return false;
    }

    bool ok = fchmod(fd, old.st_mode & 07777) == 0;
    // Keeps the group (and, where allowed, the owner) the file had.
    if (ok && (old.st_uid != geteuid() || old.st_gid != getegid()))
        if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, -1, old.st_gid);
    ok = ok && WriteAllBytes(fd, bytes) && fsync(fd) == 0;
    if (!ok) error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(name.data(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) unlink(name.data());
    return ok;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, FileIdentity* identity) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ok = false;
        errno = EINVAL;
    }
    ok = ok && ReadAll(fd, bytes);
    if (ok && identity != nullptr) *identity = IdentityOf(st);
    int error = errno;
    close(fd);
    errno = error;
    return ok;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAllBytes(fd, bytes);
    return close(fd) == 0 && ok;
}

bool ReplaceFileByRename(const std::string& path, std::string_view bytes, int& error) {
    std::string target = ResolvedTarget(path);
    struct stat old;
    if (stat(target.c_str(), &old) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(old.st_mode)) {
        error = EINVAL;
        return false;
    }
    return RenameNewFileOver(target, old, bytes, error);
}

bool ReadSameFile(const std::string& path, const FileIdentity& read, std::string& bytes,
                  int& error) {
    int fd = OpenSameFile(path, O_RDONLY, read, error);
    if (fd < 0) return false;
    bool ok = ReadAll(fd, bytes);
    if (!ok) error = errno;
    close(fd);
    return ok;
}

namespace {

// Replaces the file at path, found to be the file read when it was locked.
bool ReplaceLockedFile(const std::string& path, std::string_view bytes, const FileIdentity& read,
                       int& error) {
    struct stat old;
    if (lstat(path.c_str(), &old) != 0) {
        error = errno;
        return false;
    }
    if (S_ISLNK(old.st_mode)) {
        error = kReplaceIsLink;
        return false;
    }
    // Another node may have replaced the file while this one waited for the lock.
    if (!SameFile(old, read)) {
        error = kReplaceOtherFile;
        return false;
    }
    if (!ModeLetsWrite(old)) {
        error = EACCES;
        return false;
    }
    if (RenameNewFileOver(path, old, bytes, error)) return true;
    if (error == EACCES || error == EPERM) return OverwriteInPlace(path, bytes, read, error);
    return false;
}

}  // namespace

bool ReplaceReadFile(const std::string& path, std::string_view bytes, const FileIdentity& read,
                     int& error) {
    // The lock is held from the check that the name still names the file read to the rename,
    // so that of two nodes replacing one file the second finds the first one's file.
    int fd = OpenSameFile(path, O_RDONLY, read, error);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EINVAL;
        close(fd);
        return false;
    }
    bool ok = LockForReplace(fd);
    if (!ok)
        error = errno;
    else
        ok = ReplaceLockedFile(path, bytes, read, error);
    close(fd);
    return ok;
}

std::string FileReplaceErrorText(int error) {
    if (error == kReplaceIsLink) return "it is a symbolic link";
    if (error == kReplaceOtherFile) return "it is no longer the file that was read";
    return std::strerror(error);
}

bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
