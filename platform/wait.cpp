// poll() over the registered wake-up sources.
#include "platform/wait.h"

#include <poll.h>

#include <algorithm>
#include <iterator>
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

void WaitSetBeforeBlock(void (*hook)()) {
    beforeBlock = hook;
}

bool WaitForEvent(int timeoutMs) {
    if (beforeBlock) beforeBlock();
    return WaitForEventWhileStreaming(timeoutMs);
}

bool WaitForEventWhileStreaming(int timeoutMs) {
    if (beforeEvery) beforeEvery();
    std::vector<pollfd> fds;
    fds.reserve(sources.size());
    for (const Source& s : sources) fds.push_back({s.fd, POLLIN, 0});
    bool test = ClockIsTest();
    int timeout = test ? 0 : timeoutMs;
    // A signal ends the wait early (EINTR) so that the caller can look at what it asked for.
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready <= 0) {
        if (test && timeoutMs > 0) ClockAdvance(timeoutMs / 1000.0);
        ProgramEndServeRequest();
        return false;
    }
    // The hooks run from a copy: one may remove its source.
    Source toDrain[8];
    std::size_t count = 0;
    for (std::size_t i = 0; i < fds.size() && count < std::size(toDrain); ++i)
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && sources[i].drain)
            toDrain[count++] = sources[i];
    for (std::size_t i = 0; i < count; ++i) toDrain[i].drain(toDrain[i].fd);
    // A termination signal asked for an orderly end: it runs here, on the main thread.
    ProgramEndServeRequest();
    return true;
}
