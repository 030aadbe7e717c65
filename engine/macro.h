// Macro words ("@FIRST@", "@TIMELEFT@", ...) and their values.
#pragma once

#include <string>
#include <string_view>

// The value of a whole macro word, both at-signs included; "" for an unknown word. The four
// action words (@BEEP@, @CLS@, @MORE@, @WAIT@) act and give "".
std::string ExpandMacro(std::string_view word);
