// The ANSI interpreter of the window driver, one byte at a time.
#pragma once

#include <cstdint>

#include "device/window.h"

// Passes one byte through the ANSI interpreter: consumed, acted on, or shown.
void WinAnsiByte(WindowRecord& w, uint8_t c);
