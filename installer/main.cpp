// Kestrun: the installer of Tolvane's. Asks the sysop for one node's settings and writes the
// door's configuration file and the BBS start-up batch file; always ends with exit code 0.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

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

}  // namespace

int main() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, EndOnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    Console console{std::cin, std::cout, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO), true};
    RunInstaller(console);
    return 0;
}
