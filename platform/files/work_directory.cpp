// Work directories: mkdtemp for the unique name; removal walks the directory with getdents64
// and unlinkat only, so that the program-end hook may run it from a signal handler.
#include "platform/files/work_directory.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/program_end.h"

namespace {

// The directory to remove at program end.
ProgramEndName endRemove;

// A getdents64 record: inode (8 bytes), offset (8), record length (2), type (1), name.
constexpr long kRecordLengthAt = 16;
constexpr long kNameAt = 19;

// Deletes the plain files in the directory and the directory itself; async-signal-safe.
bool RemoveTree(const char* name) {
    int dir = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0) return errno == ENOENT;
    alignas(8) char buffer[4096];
    for (;;) {
        long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            unsigned short length;
            std::memcpy(&length, buffer + at + kRecordLengthAt, sizeof length);
            const char* file = buffer + at + kNameAt;
            at += length;
            if (std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0) continue;
            unlinkat(dir, file, 0);
        }
    }
    close(dir);
    return rmdir(name) == 0 || errno == ENOENT;
}

void RemoveAtEnd() {
    if (const char* name = endRemove.Take()) RemoveTree(name);
}

}  // namespace

bool WorkDirectoryMake(const std::string& prefix, std::string& name) {
    std::vector<char> pattern(prefix.begin(), prefix.end());
    for (char c : std::string("XXXXXX")) pattern.push_back(c);
    pattern.push_back('\0');
    if (mkdtemp(pattern.data()) == nullptr) return false;
    name = pattern.data();
    return true;
}

void WorkDirectoryRemoveAtProgramEnd(const std::string& name) {
    endRemove.Arm(name, RemoveAtEnd);
}
