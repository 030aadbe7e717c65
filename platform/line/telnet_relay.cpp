// The telnet relay: a forked helper that copies between the socket and one end of a socket
// pair, through the telnet layer, until the child's side is closed. No end-of-line rule here:
// a transfer protocol's CR NUL and CR LF are data.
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

[[noreturn]] void Relay(int in, int out, int mine) {
    std::string wire, data;
    TelnetLayer* layer = TelnetStart(false, wire, false);
    if (!layer) _exit(1);
    bool peerOpen = true;
    char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{mine, POLLIN, 0}, {in, static_cast<short>(peerOpen ? POLLIN : 0), 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            _exit(1);
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(mine, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) _exit(0);
            if (n > 0) {
                wire.clear();
                TelnetSend(layer, reinterpret_cast<const uint8_t*>(buffer),
                           static_cast<std::size_t>(n), wire);
                if (peerOpen && !WriteAll(out, wire.data(), wire.size())) peerOpen = false;
            }
        }
        if (peerOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = read(in, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) {
                peerOpen = false;
                shutdown(mine, SHUT_WR);  // the child reads the end of its input
                continue;
            }
            if (n > 0) {
                data.clear();
                wire.clear();
                TelnetReceive(layer, reinterpret_cast<const uint8_t*>(buffer),
                              static_cast<std::size_t>(n), data, wire);
                if (!wire.empty() && !WriteAll(out, wire.data(), wire.size())) peerOpen = false;
                if (!WriteAll(mine, data.data(), data.size())) _exit(0);
            }
        }
    }
}

}  // namespace

bool TelnetRelayStart(int in, int out, TelnetRelay& relay) {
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
        Relay(in, out, pair[0]);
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
