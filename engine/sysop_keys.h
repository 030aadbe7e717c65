// The sysop's extended keys (F3, F4, F5, F7, F8, Alt-X, Alt-N) read inside DoorInput.
#pragma once

#include <cstdint>
#include <string_view>

// Performs the action of an extended key (code 0 + scan code); deadline is the keyboard
// deadline (whole seconds) of the DoorInput that is waiting, which the key may renew.
void SysopKey(std::string_view key, int64_t& deadline);
