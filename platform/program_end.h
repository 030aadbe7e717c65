// Program-end hooks: run once, in reverse order of registration, at normal exit and from the
// handlers of SIGTERM, SIGHUP, SIGINT and SIGQUIT (which then end the program with exit code 0).
#pragma once

// Registers a hook (the serial driver's shutdown, the terminal view's restore, ...).
void AtProgramEnd(void (*hook)());
// Runs every hook that has not run yet; safe to call more than once.
void RunProgramEndHooks();
