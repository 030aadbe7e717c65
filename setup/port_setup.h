// The serial port set-up of a remote caller: port table overrides, the locked rate, the speed
// code and the line settings. Returns only with the port open; otherwise ends the program.
#pragma once

#include <string>

void OpenComPort(const std::string& irqItem, const std::string& addrItem);
