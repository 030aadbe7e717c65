// The local keyboard: reads the attended terminal without blocking and decodes its bytes
// into the PC's keys. Injected bytes (tests) go through the same decoder.
#include "platform/terminal/local_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/local_terminal.h"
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

// While text streams past a key check once a line (KeyboardLookLess), a look at the terminal
// without waiting is skipped when the last one, less than this long ago, found nothing. A wait
// that finds the terminal readable moves its bytes in at once (Drain below), so no key waits
// behind a skipped look.
constexpr int64_t kLookIntervalUs = 1000;
int64_t lastEmptyLookUs = INT64_MIN / 2;
bool lookLess = false;

int64_t NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void Pump(int timeoutMs);

void Drain(int) {
    lastEmptyLookUs = INT64_MIN / 2;
    Pump(0);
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
    int64_t lookedUs = 0;
    if (timeoutMs == 0 && lookLess) {
        lookedUs = NowUs();
        if (lookedUs - lastEmptyLookUs < kLookIntervalUs) return;
    }
    pollfd p{keyboardFd, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready == 0 && timeoutMs == 0 && lookLess) lastEmptyLookUs = lookedUs;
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
    int64_t fed = NowMs();
    for (ssize_t i = 0; i < n; ++i) KeyDecoderFeed(decoder, buf[i], fed);
}

}  // namespace

void KeyboardAttach(int fd) {
    if (keyboardFd >= 0) WaitRemoveSource(keyboardFd);
    keyboardFd = fd;
    lastEmptyLookUs = INT64_MIN / 2;
    if (fd >= 0) {
        WaitAddSource(fd);
        WaitSetDrain(fd, Drain);
    }
}

void KeyboardLookLess(bool on) {
    lookLess = on;
    lastEmptyLookUs = INT64_MIN / 2;
}

// Ends a sequence held too long; the clock is read only while one has begun.
void FlushIfDue() {
    if (KeyDecoderPending(decoder)) KeyDecoderTick(decoder, NowMs());
}

std::string KeyboardRead() {
    Pump(0);
    FlushIfDue();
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
    FlushIfDue();
    return !decoder.keys.empty() || KeyDecoderPending(decoder);
}

void KeyboardInject(const std::string& bytes) {
    int64_t now = NowMs();
    for (char c : bytes) KeyDecoderFeed(decoder, static_cast<uint8_t>(c), now);
}
