// Child programs: a command line through /bin/sh, or the sysop's interactive shell, run on the
// local terminal and waited for. The door's working directory and then the installed dos/
// folder come first on the child's PATH, so that COPY, PKZIP and the protocol scripts are found.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The descriptor an open file is handed to a command as, and its name there.
constexpr int kChildSharedFd = 3;
constexpr const char* kChildSharedFile = "/dev/fd/3";

// A command that sends a file on the caller's line: the line reaches it through a relay when it
// is a pseudo-terminal (platform/line/telnet_relay.h), also one the door opens by path as the
// port's device; the command's environment then says TOLVANES_COM<port>=stdio, for the line is
// its standard input and output. A serial port stays the command's own.
struct TransferLine {
    int port = 0;        // the caller's logical port
    std::string device;  // its device path, when no line was handed over
};

// Runs `/bin/sh -c command` in a process group of its own and waits for it; the exit status, or
// -1 when it could not start. When the caller's line is a descriptor the board handed over, it
// is the command's standard input and output. A shared descriptor (not -1) is the command's
// descriptor 3. When the door's own standard error is the caller's line, or the command has the
// caller's line and the door's standard error is no terminal (a board's pipe), the command's
// goes to errors (up to 64 KB; dropped without errors) and never to the caller. An orderly-end
// request (platform/program_end.h) while the command runs ends its process group: SIGTERM, then
// SIGKILL a second later.
int RunCommand(std::string_view command, int shared = -1, const TransferLine* transfer = nullptr,
               std::string* errors = nullptr);
// Runs $SHELL (else /bin/sh) interactively and waits until it ends; as RunCommand.
int RunInteractiveShell();
// The folders searched for the door's commands, in order: the installed one, dos/ beside the
// binary, dos/ of the source tree.
std::vector<std::string> DosSearchFolders();
// The first of them that exists, put on the child's PATH ("" when none is found).
std::string DosFolder();
