// A list of lines to the caller, optionally centred, stopped by a key from either keyboard.
#pragma once

#include <span>
#include <string>

// Writes texts[0..count-1], each followed by a new line, optionally centred; a space, Ctrl-K
// or Ctrl-X from either keyboard stops the list.
void ShowLines(std::span<const std::string> texts, int centre, int count);
