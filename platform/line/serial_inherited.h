// Caller's lines the board hands over already open: "fd:N" (a socket or terminal descriptor the
// door inherited) or "stdio" (standard input and output); and "tcp:HOST:PORT" or "unix:PATH", a
// connection the door makes at the first open to a board that listens for it (on a TCP port or
// a Unix-domain socket), then used as an inherited socket.
// The driver works on duplicates, so that closing its side never closes, and never hangs up, what
// the board gave; the descriptors as given are kept for the door's child programs, which get them
// as standard input and output.
#pragma once

#include <string>

struct InheritedLine {
    int in = -1;  // the driver's duplicates
    int out = -1;
    bool terminal = false;    // a terminal device (termios applies)
    bool socket = false;      // a socket (telnet applies unless turned off)
    int flags[2] = {-1, -1};  // file status flags of in and out before the driver's open
    int noDelay = -1;         // TCP_NODELAY of a TCP socket before the driver's open
};

// True when descriptor fd is open and a socket or a terminal: a line the board may have handed
// over.
bool DescriptorIsLine(int fd);
// True when path names an inherited line rather than a device.
bool IsInheritedLinePath(const char* path);
// Makes the connection a "tcp:" or "unix:" path names, unless it is made already (true for
// other paths); false with the reason (refused, timed out, unknown host, a port outside
// 1-65535, no such socket ...) when it cannot be made. A connection is tried once: after a failure
// every later open of the path fails at once with the same reason.
bool InheritedLineConnect(const char* path, std::string& reason);
// Takes the line path names; false when the descriptor is not open.
bool InheritedLineOpen(const char* path, InheritedLine& line);
// Closes the driver's duplicates; the descriptors as given stay open.
void InheritedLineClose(InheritedLine& line);
// True the first time it is asked about the file the line's descriptor refers to (a connection
// is greeted once, however often the port is closed and opened again around child programs).
bool InheritedLineFirstUse(const InheritedLine& line);
// Makes both descriptors non-blocking, saving their flags first / puts the flags back (and
// TCP_NODELAY, where InheritedLineSendAtOnce set it).
void InheritedLineSetNonBlocking(InheritedLine& line);
void InheritedLineRestoreFlags(const InheritedLine& line);
// On a TCP socket, sets TCP_NODELAY, saving what it was: what the door writes goes at once
// instead of waiting for the peer's (delayed) acknowledgement of what went before it. False
// when the line is no TCP socket.
bool InheritedLineSendAtOnce(InheritedLine& line);
// Telnet on inherited sockets: off (plain bytes, the board does telnet) unless turned on.
void InheritedUseTelnet(bool on);
// True when the line speaks telnet (a socket, telnet on).
bool InheritedTelnet(const InheritedLine& line);
// The descriptors as given of the last inherited line taken, for child programs, and whether
// it speaks telnet; false when there is none.
bool ChildCallerLine(int& in, int& out, bool& telnet);
// True when some TOLVANES_COM<n> names "stdio": standard input and output then belong to the
// caller, and the local view must leave them alone.
bool StdioIsCallerLine();
