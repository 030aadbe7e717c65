// Holds a serial port until a signal ends the program, for the driver's restore test: opens
// logical port 2 (its device named by TOLVANES_COM2), writes 'y' to the descriptor given as the
// argument ('n' when the port did not open), then waits.
#include <unistd.h>

#include <cstdlib>

#include "device/serial.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int error = 1;
    ComOpen(2, -384, 0, 1, 8, error);
    const char answer = error == 0 ? 'y' : 'n';
    (void)!write(std::atoi(argv[1]), &answer, 1);
    for (;;) pause();
}
