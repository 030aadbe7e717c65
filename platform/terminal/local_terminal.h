// Inside platform/terminal/: how the terminal view and the local keyboard share the attended
// terminal, and the entry points tests use to run the view on a pseudo-terminal.
#pragma once

// Starts the view on the given terminal descriptors instead of standard input and output;
// a view already running is stopped first. outFd must be a terminal.
void ViewStartOn(int inFd, int outFd);
// Bytes the view has written to its terminal since it started (tests measure drawing).
long ViewBytesWritten();
// write() calls the view has made since it started (tests check that output is batched).
long ViewWriteCalls();

// Gives the keyboard the descriptor it reads keys from (-1: none, headless).
void KeyboardAttach(int fd);
