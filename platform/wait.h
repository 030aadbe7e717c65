// The kit's one way to wait: block until the local keyboard, the caller's line or another
// registered source has something, or until a time-out. Never spins.
#pragma once

struct pollfd;

// Adds or removes a descriptor that ends a wait when it becomes readable. The keyboard and the
// resize and end-request pipes register their own; nothing above platform/ sees descriptors.
void WaitAddSource(int fd);
void WaitRemoveSource(int fd);

// Sets a hook that empties a source's wake-up signal, or takes in what it has, once the wait saw
// it readable or hung up (the local keyboard). Optional per source; a hook may remove its source.
void WaitSetDrain(int fd, void (*drain)(int fd));

// A source that brings poll entries of its own (the serial lines, with their own interest in
// input and room): before every poll, watch adds at most `room` entries and may shorten the
// time-out to when it next has something due (through dueMs, -1 for nothing); after the poll,
// serve gets the same entries with what the poll found (nothing, when it timed out) and says
// whether the wait should end. A wait whose shortened time-out ran out polls on.
struct WaitClient {
    int (*watch)(pollfd* entries, int room, int& dueMs) = nullptr;
    bool (*serve)(const pollfd* entries, int count) = nullptr;
};
void WaitSetClient(const WaitClient& client);

// Sets a hook run at the start of every wait, streaming or not (the serial lines send gathered
// and held output).
void WaitSetBeforeEvery(void (*hook)());

// Sets a hook run before every wait blocks (the terminal view draws there).
void WaitSetBeforeBlock(void (*hook)());

// Blocks until a source is readable or timeoutMs milliseconds pass (a negative time-out waits
// for a source only). Under the test clock it does not sleep: when nothing is ready it
// advances the test clock by the time-out and returns. Returns true when a source was ready.
// An orderly-end request of a termination signal runs from here (platform/program_end.h).
bool WaitForEvent(int timeoutMs);

// The same for a wait inside streaming output (room in the transmit queue): the before-block
// hook does not run, so the local view keeps its streaming pace instead of drawing at every
// wait.
bool WaitForEventWhileStreaming(int timeoutMs);
