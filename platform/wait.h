// The kit's one way to wait: block until the local keyboard, the serial driver or another
// registered source has something, or until a time-out. Never spins.
#pragma once

// Adds or removes a descriptor that ends a wait when it becomes readable. The keyboard and the
// serial driver register their own; nothing above platform/ sees descriptors.
void WaitAddSource(int fd);
void WaitRemoveSource(int fd);

// Sets a hook that empties a source's wake-up signal, or takes in what it has, once the wait saw
// it readable or hung up (the serial driver's event descriptor, the local keyboard). Optional
// per source; a hook may remove its source.
void WaitSetDrain(int fd, void (*drain)(int fd));

// Sets a hook run at the start of every wait, streaming or not (the serial driver sends held
// output and makes sure its thread watches the lines).
void WaitSetBeforeEvery(void (*hook)());

// Sets a hook run at the end of every wait, before an orderly-end request is served (the
// serial driver takes back the lines it let the wait watch).
void WaitSetAfterEvery(void (*hook)());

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
