// Program-end hooks and the termination signals. The hooks run once, in reverse order of
// registration, at normal exit and on every hard stop.
//
// SIGTERM, SIGHUP and SIGINT ask for an orderly end: the first one is recorded and wakes the
// current or next WaitForEvent, which then runs the request handler once on the main thread
// (the kit's close-down). Later signals change nothing. Without a handler, or when the program
// has not ended kHardStopSeconds after the first signal or after the handler began (stuck
// outside a wait), the hooks run and the program ends with exit code 0. A command running
// meanwhile is ended by its waiter (platform/run_command.h), so that the close-down follows.
// SIGQUIT always stops at once that way. A signal that was ignored when the program started
// stays ignored (nohup, background jobs). SIGXFSZ is ignored, so that a write past a file-size
// limit fails instead of killing the program.
#pragma once

#include <atomic>
#include <string>

constexpr int kHardStopSeconds = 10;

// Registers a hook (the serial driver's shutdown, the terminal view's restore, ...).
void AtProgramEnd(void (*hook)());
// Runs every hook that has not run yet; safe to call more than once.
void RunProgramEndHooks();

// Sets the handler of orderly-end requests; it is given the signal number and should not
// return (it ends the program).
void ProgramEndSetRequestHandler(void (*handler)(int signal));
// Runs the request handler if a request is waiting and it has not run yet (WaitForEvent calls
// this after every wake-up).
void ProgramEndServeRequest();
// Changes the hard-stop delay (tests).
void ProgramEndSetHardStopSeconds(int seconds);
// The signal of the first request, 0 while there is none.
int ProgramEndRequestSignal();
// "SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", else "signal".
const char* ProgramEndSignalName(int signal);

// A name for a program-end hook that may run in a signal handler (a file or directory to
// remove): the hook takes it with Take, which reads only this record.
struct ProgramEndName {
    char text[4096] = {};
    std::atomic<bool> armed{false};
    bool hooked = false;

    // Keeps the name (replacing the one kept) and registers the hook the first time; a name
    // too long for the record is not kept.
    void Arm(const std::string& name, void (*hook)());
    // Forgets the name.
    void Disarm() { armed.store(false); }
    // The name, once: null when none is kept or it was taken already.
    const char* Take() { return armed.exchange(false) ? text : nullptr; }
};
