// Telnet for a child program on the caller's socket: a helper process stands between the
// child's standard input and output and the socket, doubling 0xFF towards the peer and taking
// telnet commands out of what comes from it, so that a file-transfer program can speak its
// protocol over a telnet connection as over a serial line.
#pragma once

#include <sys/types.h>

struct TelnetRelay {
    pid_t pid = -1;
    int childEnd = -1;  // the child's standard input and output
};

// Starts the relay on the caller's line (read from in, written to out: one socket, or standard
// input and output); false (nothing started) when it cannot.
bool TelnetRelayStart(int in, int out, TelnetRelay& relay);
// Closes the door's copy of the child's end (after the child was started).
void TelnetRelayChildStarted(TelnetRelay& relay);
// Waits for the relay to pass on what the child wrote and end; stops it after two seconds
// (a program the child left running may hold its end open).
void TelnetRelayFinish(TelnetRelay& relay);
