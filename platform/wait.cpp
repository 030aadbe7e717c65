// poll() over the registered wake-up sources.
#include "platform/wait.h"

#include <poll.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/program_end.h"

namespace {

struct Source {
    int fd;
    void (*drain)(int fd);
};

std::vector<Source> sources;
void (*beforeBlock)() = nullptr;
void (*beforeEvery)() = nullptr;
void (*afterEvery)() = nullptr;

// Polls the sources once; runs the drain hooks of those found ready.
bool PollSources(int timeout) {
    constexpr std::size_t kMostSources = 16;
    pollfd fds[kMostSources];
    std::size_t count = std::min(sources.size(), kMostSources);
    for (std::size_t i = 0; i < count; ++i) fds[i] = {sources[i].fd, POLLIN, 0};
    // A signal ends the wait early (EINTR) so that the caller can look at what it asked for.
    int ready = poll(fds, count, timeout);
    if (ready <= 0) return false;
    // The hooks run from a copy: one may remove its source.
    Source toDrain[kMostSources];
    std::size_t drains = 0;
    for (std::size_t i = 0; i < count; ++i)
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && sources[i].drain)
            toDrain[drains++] = sources[i];
    for (std::size_t i = 0; i < drains; ++i) toDrain[i].drain(toDrain[i].fd);
    return true;
}

}  // namespace

void WaitAddSource(int fd) {
    if (fd < 0) return;
    for (const Source& s : sources)
        if (s.fd == fd) return;
    sources.push_back({fd, nullptr});
}

void WaitRemoveSource(int fd) {
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [fd](const Source& s) { return s.fd == fd; }),
                  sources.end());
}

void WaitSetDrain(int fd, void (*drain)(int fd)) {
    for (Source& s : sources)
        if (s.fd == fd) s.drain = drain;
}

void WaitSetBeforeEvery(void (*hook)()) {
    beforeEvery = hook;
}

void WaitSetAfterEvery(void (*hook)()) {
    afterEvery = hook;
}

void WaitSetBeforeBlock(void (*hook)()) {
    beforeBlock = hook;
}

namespace {

// A wait: the serial driver's hook first, so that what the door gathered for the caller
// leaves before the local view draws.
bool Wait(int timeoutMs, bool draw) {
    if (beforeEvery) beforeEvery();
    if (draw && beforeBlock) beforeBlock();
    bool test = ClockIsTest();
    bool ready = PollSources(test ? 0 : timeoutMs);
    if (afterEvery) afterEvery();
    if (!ready && test && timeoutMs > 0) ClockAdvance(timeoutMs / 1000.0);
    // A termination signal asked for an orderly end: it runs here, on the main thread.
    ProgramEndServeRequest();
    return ready;
}

}  // namespace

bool WaitForEvent(int timeoutMs) {
    return Wait(timeoutMs, true);
}

bool WaitForEventWhileStreaming(int timeoutMs) {
    return Wait(timeoutMs, false);
}
