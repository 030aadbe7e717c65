// The door-level fields kept for the whole visit.
#include "door/door.h"

std::string protocolPort;
std::string protocolSpeed;
std::array<std::string, kAdLineCount> adLines;
