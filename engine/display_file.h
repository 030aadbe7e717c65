// Display files with More prompts, and the More and Press-any-key prompts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/output.h"

// Writes one line of a display file to both screens, without its line end.
using LineWriter = std::function<void(std::string_view)>;

// Shows a display file; name becomes the graphics name when that version is chosen. Each line
// goes through writeLine (WriteCoded: codes and macros take effect).
void ShowFile(std::string& name, int tryGraphics, int morePrompts, int pressKey,
              const LineWriter& writeLine = WriteCoded);
// Shows the first length bytes of the open file fd, from its start, as ShowFile does (no
// graphics version): a snapshot of a file that others append to or rename another over.
void ShowFileBytes(int fd, uintmax_t length, int morePrompts, int pressKey,
                   const LineWriter& writeLine = WriteCoded);
// More [Y]es, [N]o, [C]ontinous? -> "Y", "N" or "C" in inputText and commandResult.
void MorePrompt();
// Press [ANY KEY] to continue: waits for one key.
void PressAnyKey();
