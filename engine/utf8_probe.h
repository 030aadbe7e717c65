// UTF8=AUTO: asks the caller's terminal once, at start-up, whether it speaks UTF-8. The door
// sends a carriage return, one character in UTF-8 (two bytes) and a cursor-position request: a
// UTF-8 terminal answers column 2, a CP437 one column 3. No answer within half a second is
// CP437. What the caller sent meanwhile goes on to the key decoder, which takes no key of the
// answer (a whole escape sequence), and neither does a late answer.
#pragma once

#include <string>
#include <string_view>

// Where the first cursor-position answer (ESC [ row ; column R) in bytes ends, and its column;
// std::string_view::npos when bytes hold no whole answer yet.
size_t CursorAnswerEnd(std::string_view bytes, int& column);
// Sends the question on the caller's line and waits for the answer; true when the terminal
// speaks UTF-8. Every byte read is handed on to the caller's keys.
bool CallerTerminalSpeaksUtf8();
