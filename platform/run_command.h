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

// Runs `/bin/sh -c command` and waits for it; the exit status, or -1 when it could not start.
// When the caller's line is a descriptor the board handed over, it is the command's standard
// input and output. A shared descriptor (not -1) is the command's descriptor 3.
int RunCommand(std::string_view command, int shared = -1);
// Runs $SHELL (else /bin/sh) interactively and waits until it ends; as RunCommand.
int RunInteractiveShell();
// The folders searched for the door's commands, in order: the installed one, dos/ beside the
// binary, dos/ of the source tree.
std::vector<std::string> DosSearchFolders();
// The first of them that exists, put on the child's PATH ("" when none is found).
std::string DosFolder();
