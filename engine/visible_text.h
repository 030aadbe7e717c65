// The visible part of a coded text: what WriteCoded would show, without sending anything.
#pragma once

#include <string>
#include <string_view>

// The characters WriteCoded would show for the text: codes dropped, macro values in place.
// Sends and prints nothing; the action words (@BEEP@, @CLS@, @MORE@, @WAIT@) count as "".
std::string VisibleText(std::string_view text);
