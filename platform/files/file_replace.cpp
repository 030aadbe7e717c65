// Whole-file reads and the write-beside-then-rename replacement of a file.
#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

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

// Overwrites the file where it stands: for a file that may be written in a directory that may
// not, where no new file can be made beside it.
bool OverwriteInPlace(const std::string& target, std::string_view bytes) {
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAllBytes(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
              fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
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

    std::string pattern = target + ".new-XXXXXX";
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

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    int error = 0;
    if (ReplaceFileByRename(path, bytes, error)) return true;
    if (error == EACCES || error == EPERM) return OverwriteInPlace(ResolvedTarget(path), bytes);
    errno = error;
    return false;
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
