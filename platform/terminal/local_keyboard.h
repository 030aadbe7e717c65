// The local keyboard: raw bytes from the attended terminal, decoded into the PC's keys.
// Extended keys are two characters, code 0 and the scan code. Headless: never a key.
#pragma once

#include <string>

// Returns the next key: "" when none, one character, or "\0" + scan code. It waits only to
// finish an escape sequence already begun, at most 50 ms after its last byte (a lone ESC).
std::string KeyboardRead();
// True when a key is waiting (a decoded key, or bytes that may become one).
bool KeyboardHasKey();
// While on (text streams), KeyboardRead and KeyboardHasKey look at the terminal at most once a
// millisecond when they find nothing; a wait still takes in a key at once.
void KeyboardLookLess(bool on);

// Feeds raw bytes as if typed on the local terminal (tests; works headless too).
void KeyboardInject(const std::string& bytes);
