// The local keyboard: reads the attended terminal without blocking and decodes its bytes
// into the PC's keys. Injected bytes (tests) go through the same decoder.
#include "platform/local_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/key_decoder.h"
#include "platform/local_terminal.h"
#include "platform/wait.h"

namespace {

KeyDecoder decoder;
int keyboardFd = -1;

// Milliseconds on the steady clock.
int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal hung up: stop reading it, and take it out of the waits so they never spin.
void Detach() {
    WaitRemoveSource(keyboardFd);
    keyboardFd = -1;
}

// Moves whatever the terminal has into the decoder, waiting up to timeoutMs for it.
void Pump(int timeoutMs) {
    if (keyboardFd < 0) {
        if (timeoutMs > 0) {
            timespec ts{0, static_cast<long>(timeoutMs) * 1000000};
            nanosleep(&ts, nullptr);
        }
        return;
    }
    pollfd p{keyboardFd, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0) return;
    if (!(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) Detach();
        return;
    }
    unsigned char buf[256];
    ssize_t n = read(keyboardFd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
        Detach();
        return;
    }
    int64_t now = NowMs();
    for (ssize_t i = 0; i < n; ++i) KeyDecoderFeed(decoder, buf[i], now);
}

}  // namespace

void KeyboardAttach(int fd) {
    if (keyboardFd >= 0) WaitRemoveSource(keyboardFd);
    keyboardFd = fd;
    if (fd >= 0) WaitAddSource(fd);
}

std::string KeyboardRead() {
    Pump(0);
    KeyDecoderTick(decoder, NowMs());
    // A sequence that has begun is finished or flushed here: at most 50 ms after its last byte.
    while (decoder.keys.empty() && KeyDecoderPending(decoder)) {
        int64_t left = KeyDecoderFlushAt(decoder) - NowMs();
        if (left > 0) Pump(static_cast<int>(left));
        KeyDecoderTick(decoder, NowMs());
    }
    return KeyDecoderNext(decoder);
}

bool KeyboardHasKey() {
    Pump(0);
    KeyDecoderTick(decoder, NowMs());
    return !decoder.keys.empty() || KeyDecoderPending(decoder);
}

void KeyboardInject(const std::string& bytes) {
    int64_t now = NowMs();
    for (char c : bytes) KeyDecoderFeed(decoder, static_cast<uint8_t>(c), now);
}
