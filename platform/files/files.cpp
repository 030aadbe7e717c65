// File-name mapping and the existence test over stat().
#include "platform/files/files.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

// Names lose one trailing dot in FileSystemName before stat or unlink sees them; PathsNameOneFile
// alone takes its paths unchanged.
std::string FileSystemName(std::string_view name) {
    std::string result(name);
    // "A.." becomes "A."; the length test keeps "." whole and back() off an empty name.
    if (result.size() > 1 && result.back() == '.' && result != "..") result.pop_back();
    return result;
}

bool PathIsDirectory(std::string_view name) {
    std::string path = FileSystemName(name);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathIsRegularFile(std::string_view name) {
    std::string path = FileSystemName(name);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileExists(std::string_view name) {
    std::string path = FileSystemName(name);
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return true;
    // Another error, such as EACCES on a folder of the path, leaves the question open and counts
    // as existing.
    return errno != ENOENT && errno != ENOTDIR;
}

void FileRemoveIfThere(std::string_view name) {
    unlink(FileSystemName(name).c_str());
}

bool PathsNameOneFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    // Inode numbers are unique only within one device, so both must match; two missing paths give
    // false.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
