// The key poll that never waits: a local key first, else one of the caller's.
#pragma once

#include <string>

// inputText = a waiting local key, else a waiting key of the caller, else ""; never waits.
std::string GetKey();
