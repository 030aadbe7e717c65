// Fuzz targets run code that ends the program on purpose (a start-up failure, the close-down).
// The targets link with --wrap=exit: such an end jumps back to the start of the current input
// instead, so that the fuzzer goes on with the next one.
#pragma once

#include <csetjmp>

// Where an exit during the current input lands; set with setjmp before running the code.
extern std::jmp_buf exitTrap;
// True while exitTrap is set; an exit outside an input ends the program as usual.
extern bool exitTrapArmed;
