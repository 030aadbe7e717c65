// poll() over the registered sources and the entries of the wait's client, the serial lines.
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

constexpr std::size_t kMostEntries = 16;

std::vector<Source> sources;
WaitClient client;
void (*beforeBlock)() = nullptr;
void (*beforeEvery)() = nullptr;

// What one poll came to.
enum class Polled { kReady, kTimedOut, kBrokenOff };

// Polls the sources and the client's entries once, for at most timeout ms (shortened to the
// client's next due time, and then given back through timeout); runs the drain hooks of the
// sources found ready and lets the client serve its entries.
Polled PollOnce(int& timeout) {
    pollfd fds[kMostEntries];
    std::size_t count = std::min(sources.size(), kMostEntries);
    for (std::size_t i = 0; i < count; ++i) fds[i] = {sources[i].fd, POLLIN, 0};
    int due = -1;
    int own =
        client.watch ? client.watch(fds + count, static_cast<int>(kMostEntries - count), due) : 0;
    if (due >= 0 && (timeout < 0 || due < timeout)) timeout = due;
    int ready = poll(fds, count + static_cast<std::size_t>(own), timeout);
    if (ready > 0) {
        // The hooks run from a copy: one may remove its source.
        Source toDrain[kMostEntries];
        std::size_t drains = 0;
        for (std::size_t i = 0; i < count; ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && sources[i].drain)
                toDrain[drains++] = sources[i];
        for (std::size_t i = 0; i < drains; ++i) toDrain[i].drain(toDrain[i].fd);
    }
    // The client may have news from outside the wait even when the poll found nothing.
    bool news = client.serve && client.serve(fds + count, own);
    if (news || ready > 0) return Polled::kReady;
    return ready < 0 ? Polled::kBrokenOff : Polled::kTimedOut;
}

// Polls until something is ready or timeout ms pass, again after a poll the client cut short;
// a signal ends the wait early (EINTR) so that the caller can look at what it asked for. Only
// the time-outs that ran out count against the wait's, so that it keeps poll()'s pace.
bool PollSources(int timeout) {
    for (;;) {
        int given = timeout;
        Polled result = PollOnce(given);
        if (result != Polled::kTimedOut) return result == Polled::kReady;
        if (timeout < 0) continue;
        timeout -= given;
        if (timeout <= 0) return false;
    }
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

void WaitSetClient(const WaitClient& newClient) {
    client = newClient;
}

void WaitSetBeforeEvery(void (*hook)()) {
    beforeEvery = hook;
}

void WaitSetBeforeBlock(void (*hook)()) {
    beforeBlock = hook;
}

namespace {

// A wait: the serial lines' hook first, so that what the door gathered for the caller leaves
// before the local view draws.
bool Wait(int timeoutMs, bool draw) {
    if (beforeEvery) beforeEvery();
    if (draw && beforeBlock) beforeBlock();
    bool test = ClockIsTest();
    bool ready = PollSources(test ? 0 : timeoutMs);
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
