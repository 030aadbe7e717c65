// The exit trap of the fuzz targets (see exit_trap.h).
#include "fuzz/exit_trap.h"

#include <cstdlib>

std::jmp_buf exitTrap;
bool exitTrapArmed = false;

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (exitTrapArmed) {
        exitTrapArmed = false;
        std::longjmp(exitTrap, 1);
    }
    __real_exit(status);
}
