// Inherited caller's lines: descriptors named by "fd:N" or "stdio", duplicated for the driver.
#include "platform/serial_inherited.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The descriptor numbers as the path named them, not the duplicates, from the last successful
// InheritedLineOpen; -1 until then. ChildCallerLine hands these out because the duplicates are
// close-on-exec.
int givenIn = -1;
int givenOut = -1;
bool givenTelnet = false;
bool telnetOn = true;
// Device and inode together identify the file itself, so a line opened again under another
// descriptor number is still recognised.
struct FileId {
    dev_t dev;
    ino_t ino;
};
FileId greeted[8];
int greetedCount = 0;

// The descriptors a path names, or false.
bool Named(const char* path, int& in, int& out) {
    if (std::strcmp(path, "stdio") == 0) {
        in = STDIN_FILENO;
        out = STDOUT_FILENO;
        return true;
    }
    if (std::strncmp(path, "fd:", 3) != 0) return false;
    const char* digits = path + 3;
    // strtol would accept leading spaces or a sign, so the first character must be a digit. "fd:7"
    // gives 7 for both directions, while "fd:7x" fails because end stops at the x.
    if (*digits < '0' || *digits > '9') return false;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(digits, &end, 10);
    if (errno != 0 || *end != '\0' || n < 0 || n > 65535) return false;
    in = out = static_cast<int>(n);
    return true;
}

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

}  // namespace

bool IsInheritedLinePath(const char* path) {
    return std::strcmp(path, "stdio") == 0 || std::strncmp(path, "fd:", 3) == 0;
}

bool InheritedLineOpen(const char* path, InheritedLine& line) {
    line = InheritedLine{};
    int in, out;
    if (!Named(path, in, out) || !IsOpen(in) || !IsOpen(out)) return false;
    // The minimum of 3 keeps the duplicate off the standard descriptors, even when one of those is
    // closed.
    line.in = fcntl(in, F_DUPFD_CLOEXEC, 3);
    line.out = in == out ? line.in : fcntl(out, F_DUPFD_CLOEXEC, 3);
    if (line.in < 0 || line.out < 0) {
        InheritedLineClose(line);
        return false;
    }
    struct stat st;
    line.socket = fstat(line.in, &st) == 0 && S_ISSOCK(st.st_mode);
    line.terminal = isatty(line.in) != 0;
    // A peer gone away is a hang-up found by the write's error, never a signal that kills us.
    signal(SIGPIPE, SIG_IGN);
    givenIn = in;
    givenOut = out;
    givenTelnet = InheritedTelnet(line);
    return true;
}

// When fstat fails, or the table of eight is full and the file is not in it, the answer is true
// and nothing is recorded.
bool InheritedLineFirstUse(const InheritedLine& line) {
    struct stat st;
    if (fstat(line.in, &st) != 0) return true;
    for (int i = 0; i < greetedCount; ++i)
        if (greeted[i].dev == st.st_dev && greeted[i].ino == st.st_ino) return false;
    if (greetedCount < 8) greeted[greetedCount++] = FileId{st.st_dev, st.st_ino};
    return true;
}

void InheritedLineClose(InheritedLine& line) {
    // A descriptor shared by both directions is closed once; the -1 values make a second call do
    // nothing.
    if (line.out >= 0 && line.out != line.in) close(line.out);
    if (line.in >= 0) close(line.in);
    line.in = line.out = -1;
}

void InheritedLineSetNonBlocking(InheritedLine& line) {
    // Both sets of flags are read before either changes: the descriptors may share one open file
    // description, and a later read would save O_NONBLOCK as original.
    line.flags[0] = fcntl(line.in, F_GETFL);
    line.flags[1] = fcntl(line.out, F_GETFL);
    for (int i = 0; i < 2; ++i) {
        int fd = i == 0 ? line.in : line.out;
        if (line.flags[i] >= 0) fcntl(fd, F_SETFL, line.flags[i] | O_NONBLOCK);
    }
}

// Duplicates share status flags with the descriptors they came from, so O_NONBLOCK would outlast
// them. Call this before InheritedLineClose, which resets both to -1.
void InheritedLineRestoreFlags(const InheritedLine& line) {
    // The output first: when both are one file, the input's saved flags are the older ones.
    if (line.flags[1] >= 0 && line.out >= 0) fcntl(line.out, F_SETFL, line.flags[1]);
    if (line.flags[0] >= 0 && line.in >= 0) fcntl(line.in, F_SETFL, line.flags[0]);
}

void InheritedUseTelnet(bool on) {
    telnetOn = on;
}

bool InheritedTelnet(const InheritedLine& line) {
    return line.socket && telnetOn;
}

bool ChildCallerLine(int& in, int& out, bool& telnet) {
    // The originals may have been closed since the line was opened, so they are checked again; on
    // false the arguments stay untouched.
    if (givenIn < 0 || !IsOpen(givenIn) || !IsOpen(givenOut)) return false;
    in = givenIn;
    out = givenOut;
    telnet = givenTelnet;
    return true;
}

bool StdioIsCallerLine() {
    for (int n = 1; n <= 16; ++n) {
        std::string name = "TOLVANES_COM" + std::to_string(n);
        const char* value = std::getenv(name.c_str());
        if (value && std::strcmp(value, "stdio") == 0) return true;
    }
    return false;
}
