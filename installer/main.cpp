// Kestrun: the installer of Tolvane's. Asks the sysop for one node's settings and writes the
// door's configuration file, the BBS start-up batch file and the start script beside it; ends
// with exit code 0, or 1 when a file could not be written. --help (-h, -?)
// and --version print their text and end at once.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "installer/console.h"
#include "installer/dialogue.h"

namespace {

// Puts the terminal's colours back and ends the program when it is interrupted or hung up.
extern "C" void EndOnSignal(int) {
    static const char kReset[] = "\x1b[0m\n";
    ssize_t written = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)written;
    std::_Exit(0);
}

constexpr const char* kVersionText =
    "Kestrun v1.0, the installer of Tolvane's\n"
    "Copyright (c) 2026 The Tolvane's developers.\n"
    "Released under the MIT licence: free to use, copy, change and pass on, with no warranty.\n";

// The usage, naming the program as it was called.
std::string UsageText(std::string_view programName) {
    size_t slash = programName.rfind('/');
    std::string name(slash == std::string_view::npos ? programName : programName.substr(slash + 1));
    if (name.empty()) name = "kestrun";
    return "Usage: " + name + "\n       " + name + " --help | -h | -?\n       " + name +
           " --version\n\n"
           "Kestrun, the installer of Tolvane's. It asks for one BBS node's settings, one answer\n"
           "per line, from the terminal or from piped input, and writes the door's configuration\n"
           "file, the start-up batch file and, beside it, a start script for Linux (the batch\n"
           "file's name with .sh). Relative names are taken from the current directory.\n"
           "The start script runs the door with exec and passes its own arguments on to it\n"
           "(-D PATH, -N NODE and the door's items, as the board gives them).\n"
           "The guide its screens name, KESTRUN.DOC (plain text; also KESTRUN.md), is installed\n"
           "with the door's documents, PREFIX/share/doc/tolvanes/.\n"
           "Exit code: 0, or 1 when a file could not be written.\n";
}

// Prints the usage or the version when the first argument asks for one; true when it did.
bool PrintInfoRequested(int argc, char** argv) {
    if (argc < 2) return false;
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "-?")
        std::cout << UsageText(argv[0] ? argv[0] : "") << std::flush;
    else if (first == "--version")
        std::cout << kVersionText << std::flush;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintInfoRequested(argc, argv)) return 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, EndOnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    Console console{std::cin, std::cout, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO), true};
    return RunInstaller(console) ? 0 : 1;
}
