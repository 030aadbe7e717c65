// Caller's lines handed over rather than opened as devices: descriptors named by "fd:N" or
// "stdio", and connections the door makes itself for "tcp:HOST:PORT" (once, at the first open;
// the connection is then kept for the life of the program like an inherited socket, and a
// connection that could not be made is not tried again). The driver works on duplicates of
// them.
#include "platform/line/serial_inherited.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

int givenIn = -1;
int givenOut = -1;
bool givenTelnet = false;
bool telnetOn = false;  // boards hand over sockets that carry plain bytes
struct FileId {
    dev_t dev;
    ino_t ino;
};
FileId greeted[8];
int greetedCount = 0;

constexpr int kConnectTimeoutMs = 10000;
constexpr const char kTcpPrefix[] = "tcp:";
constexpr const char kUnixPrefix[] = "unix:";

// The connections tried for "tcp:" and "unix:" lines, by the line's whole text: the descriptor,
// or -1 and why it could not be made.
struct TcpConnection {
    std::string target;
    int fd = -1;
    std::string failure;
};
TcpConnection connections[4];
int connectionCount = 0;

bool IsTcpPath(const char* path) {
    return std::strncmp(path, kTcpPrefix, sizeof kTcpPrefix - 1) == 0;
}

bool IsUnixPath(const char* path) {
    return std::strncmp(path, kUnixPrefix, sizeof kUnixPrefix - 1) == 0;
}

// A line the door connects to itself at its first open.
bool IsConnectPath(const char* path) {
    return IsTcpPath(path) || IsUnixPath(path);
}

// The connection tried for a target, or nullptr when none was.
const TcpConnection* Tried(const std::string& target) {
    for (int i = 0; i < connectionCount; ++i)
        if (connections[i].target == target) return &connections[i];
    return nullptr;
}

// The connection made for a target, or -1.
int ConnectionTo(const std::string& target) {
    const TcpConnection* tried = Tried(target);
    return tried ? tried->fd : -1;
}

// Splits "HOST:PORT" (or "[v6 address]:PORT") at its last colon; false when a part is missing.
bool SplitTarget(const std::string& target, std::string& host, std::string& port) {
    size_t colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == target.size()) return false;
    host = target.substr(0, colon);
    port = target.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return !host.empty();
}

// Connects one socket to one address within the time-out; the descriptor, or -1 with errno.
int ConnectTo(const addrinfo* a) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) return -1;
    int result = connect(fd, a->ai_addr, a->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            ready = poll(&p, 1, kConnectTimeoutMs);
        } while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t size = sizeof error;
        if (ready == 0)
            error = ETIMEDOUT;
        else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        result = error == 0 ? 0 : -1;
        errno = error;
    }
    if (result != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    // Blocking again, as an inherited line is given: child programs get it as it is.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// True for a port number 1-65535 in decimal digits (the resolver would take 99999 modulo
// 65536, and a service name from the system's list).
bool ValidTcpPort(const std::string& port) {
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// The host and port of a target; false with the reason when it is not of the form.
bool ParseTarget(const std::string& target, std::string& host, std::string& port,
                 std::string& reason) {
    if (!SplitTarget(target, host, port)) {
        reason = "not of the form tcp:HOST:PORT";
        return false;
    }
    if (!ValidTcpPort(port)) {
        reason = "port not in 1-65535";
        return false;
    }
    return true;
}

// Connects to host and port; the descriptor, or -1 with the reason.
int ConnectToHost(const std::string& host, const std::string& port, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (status != 0) {
        reason = gai_strerror(status);
        return -1;
    }
    int fd = -1;
    int error = 0;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ConnectTo(a);
        if (fd < 0) error = errno;
    }
    freeaddrinfo(found);
    if (fd < 0) reason = std::strerror(error);
    return fd;
}

// Connects to the Unix-domain stream socket at path; the descriptor, or -1 with the reason.
int ConnectToUnixSocket(const std::string& path, std::string& reason) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        reason = path.empty() ? "not of the form unix:PATH" : "path too long for a socket";
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    addrinfo a{};
    a.ai_family = AF_UNIX;
    a.ai_socktype = SOCK_STREAM;
    a.ai_addr = reinterpret_cast<sockaddr*>(&address);
    a.ai_addrlen = sizeof address;
    const int fd = ConnectTo(&a);
    if (fd < 0) reason = std::strerror(errno);
    return fd;
}

// Makes the connection of a "tcp:" or "unix:" line at the first try; later tries get what that
// one found: the connection, or the reason it could not be made (a line that failed to open is
// not opened again, which would make the caller wait out a time-out once more).
bool Connect(const std::string& line, std::string& reason) {
    if (const TcpConnection* tried = Tried(line)) {
        reason = tried->failure;
        return tried->fd >= 0;
    }
    const bool unixSocket = IsUnixPath(line.c_str());
    std::string host, port;
    if (!unixSocket && !ParseTarget(line.substr(sizeof kTcpPrefix - 1), host, port, reason))
        return false;
    if (connectionCount == static_cast<int>(std::size(connections))) {
        reason = "too many connections";
        return false;
    }
    TcpConnection& made = connections[connectionCount++];
    made.target = line;
    made.fd = unixSocket ? ConnectToUnixSocket(line.substr(sizeof kUnixPrefix - 1), made.failure)
                         : ConnectToHost(host, port, made.failure);
    reason = made.failure;
    return made.fd >= 0;
}

// The descriptors a path names, or false.
bool Named(const char* path, int& in, int& out) {
    if (IsConnectPath(path)) {
        std::string reason;
        if (!Connect(path, reason)) return false;
        in = out = ConnectionTo(path);
        return true;
    }
    if (std::strcmp(path, "stdio") == 0) {
        in = STDIN_FILENO;
        out = STDOUT_FILENO;
        return true;
    }
    if (std::strncmp(path, "fd:", 3) != 0) return false;
    const char* digits = path + 3;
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

bool DescriptorIsLine(int fd) {
    struct stat info {};
    return fd >= 0 && fstat(fd, &info) == 0 && (S_ISSOCK(info.st_mode) || isatty(fd) == 1);
}

bool IsInheritedLinePath(const char* path) {
    return std::strcmp(path, "stdio") == 0 || std::strncmp(path, "fd:", 3) == 0 ||
           IsConnectPath(path);
}

bool InheritedLineConnect(const char* path, std::string& reason) {
    return !IsConnectPath(path) || Connect(path, reason);
}

bool InheritedLineOpen(const char* path, InheritedLine& line) {
    line = InheritedLine{};
    int in, out;
    if (!Named(path, in, out) || !IsOpen(in) || !IsOpen(out)) return false;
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

bool InheritedLineFirstUse(const InheritedLine& line) {
    struct stat st;
    if (fstat(line.in, &st) != 0) return true;
    for (int i = 0; i < greetedCount; ++i)
        if (greeted[i].dev == st.st_dev && greeted[i].ino == st.st_ino) return false;
    if (greetedCount < 8) greeted[greetedCount++] = FileId{st.st_dev, st.st_ino};
    return true;
}

void InheritedLineClose(InheritedLine& line) {
    if (line.out >= 0 && line.out != line.in) close(line.out);
    if (line.in >= 0) close(line.in);
    line.in = line.out = -1;
}

void InheritedLineSetNonBlocking(InheritedLine& line) {
    line.flags[0] = fcntl(line.in, F_GETFL);
    line.flags[1] = fcntl(line.out, F_GETFL);
    for (int i = 0; i < 2; ++i) {
        int fd = i == 0 ? line.in : line.out;
        if (line.flags[i] >= 0) fcntl(fd, F_SETFL, line.flags[i] | O_NONBLOCK);
    }
}

void InheritedLineRestoreFlags(const InheritedLine& line) {
    // The output first: when both are one file, the input's saved flags are the older ones.
    if (line.flags[1] >= 0 && line.out >= 0) fcntl(line.out, F_SETFL, line.flags[1]);
    if (line.flags[0] >= 0 && line.in >= 0) fcntl(line.in, F_SETFL, line.flags[0]);
    if (line.noDelay >= 0 && line.out >= 0)
        setsockopt(line.out, IPPROTO_TCP, TCP_NODELAY, &line.noDelay, sizeof line.noDelay);
}

bool InheritedLineSendAtOnce(InheritedLine& line) {
    line.noDelay = -1;
    if (!line.socket || line.out < 0) return false;
    int was = 0;
    socklen_t size = sizeof was;
    if (getsockopt(line.out, IPPROTO_TCP, TCP_NODELAY, &was, &size) != 0) return false;
    const int on = 1;
    if (setsockopt(line.out, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return false;
    line.noDelay = was;
    return true;
}

void InheritedUseTelnet(bool on) {
    telnetOn = on;
}

bool InheritedTelnet(const InheritedLine& line) {
    return line.socket && telnetOn;
}

bool ChildCallerLine(int& in, int& out, bool& telnet) {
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
