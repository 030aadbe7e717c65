// Close-down. (Until the close-down module lands: ends the program.)
#include "kit/close_door.h"

#include <cstdlib>

void CloseDoor() {
    std::exit(0);
}
