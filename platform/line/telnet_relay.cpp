// The relay: a forked helper that copies between the line and one end of a socket pair,
// through the telnet layer or as plain bytes, until the child's side is closed or the line ends. No
// end-of-line rule here: a transfer protocol's CR NUL and CR LF are data.
#include "platform/line/telnet_relay.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/line/telnet_layer.h"

namespace {

// Writes all bytes, waiting while a non-blocking descriptor is full; false when it fails.
bool WriteAll(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, bytes, n);
        if (w > 0) {
            bytes += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 1000);
            continue;
        }
        return false;
    }
    return true;
}

[[noreturn]] void Relay(int in, int out, int mine, bool telnet) {
    std::string wire, data;
    TelnetLayer* layer = telnet ? TelnetStart(false, wire, false) : nullptr;
    if (telnet && !layer) _exit(1);
    char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{mine, POLLIN, 0}, {in, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            _exit(1);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(mine, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) _exit(0);
            if (n > 0) {
                const char* bytes = buffer;
                std::size_t size = static_cast<std::size_t>(n);
                if (layer) {
                    wire.clear();
                    TelnetSend(layer, reinterpret_cast<const uint8_t*>(buffer), size, wire);
                    bytes = wire.data();
                    size = wire.size();
                }
                if (!WriteAll(out, bytes, size)) _exit(0);
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(in, buffer, sizeof buffer);
            // The caller is gone: the child reads the end of its input and its writes fail.
            if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) _exit(0);
            if (n > 0 && !layer) {
                if (!WriteAll(mine, buffer, static_cast<std::size_t>(n))) _exit(0);
            } else if (n > 0) {
                data.clear();
                wire.clear();
                TelnetReceive(layer, reinterpret_cast<const uint8_t*>(buffer),
                              static_cast<std::size_t>(n), data, wire);
                if (!wire.empty() && !WriteAll(out, wire.data(), wire.size())) _exit(0);
                if (!WriteAll(mine, data.data(), data.size())) _exit(0);
            }
        }
    }
}

}  // namespace

bool TelnetRelayStart(int in, int out, TelnetRelay& relay, bool telnet) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid == 0) {
        close(pair[1]);
        // Not the door: none of its handlers, and no broken pipe that kills it mid-copy.
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) signal(sig, SIG_DFL);
        signal(SIGPIPE, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        Relay(in, out, pair[0], telnet);
    }
    close(pair[0]);
    relay.pid = pid;
    relay.childEnd = pair[1];
    return true;
}

void TelnetRelayChildStarted(TelnetRelay& relay) {
    if (relay.childEnd >= 0) close(relay.childEnd);
    relay.childEnd = -1;
}

void TelnetRelayFinish(TelnetRelay& relay) {
    TelnetRelayChildStarted(relay);
    if (relay.pid <= 0) return;
    for (int waited = 0;; waited += 20) {
        pid_t done = waitpid(relay.pid, nullptr, WNOHANG);
        if (done == relay.pid || (done < 0 && errno != EINTR)) break;
        if (waited >= 2000) {
            kill(relay.pid, SIGKILL);
            while (waitpid(relay.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    relay.pid = -1;
}
