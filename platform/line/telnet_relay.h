// A helper process between a child program's standard input and output and the caller's line.
// On a telnet socket it doubles 0xFF towards the peer and takes telnet commands out of what
// comes from it, so that a file-transfer program can speak its protocol over a telnet
// connection as over a serial line. On a terminal it copies the bytes as they are: the child
// then never holds the terminal itself, so that its flush of the terminal's queues at its end
// (lrzsz's sz discards the output a pseudo-terminal still holds) cannot lose what it sent last.
#pragma once

#include <sys/types.h>

struct TelnetRelay {
    pid_t pid = -1;
    int childEnd = -1;  // the child's standard input and output
};

// Starts the relay on the caller's line (read from in, written to out: one socket or terminal,
// or standard input and output), speaking telnet or copying plain bytes; false (nothing
// started) when it cannot. When the line ends, the relay ends: the child reads the end of its
// input and its writes fail.
bool TelnetRelayStart(int in, int out, TelnetRelay& relay, bool telnet = true);
// Closes the door's copy of the child's end (after the child was started).
void TelnetRelayChildStarted(TelnetRelay& relay);
// Waits for the relay to pass on what the child wrote and end; stops it after two seconds
// (a program the child left running may hold its end open).
void TelnetRelayFinish(TelnetRelay& relay);
