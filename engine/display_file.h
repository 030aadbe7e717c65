// Display files with More prompts, and the More and Press-any-key prompts.
#pragma once

#include <cstdint>
#include <string>

// Shows a display file; name becomes the graphics name when that version is chosen.
void ShowFile(std::string& name, int tryGraphics, int morePrompts, int pressKey);
// Shows the first length bytes of a file as ShowFile does (no graphics version): a snapshot of
// a file that others append to.
void ShowFileBytes(const std::string& name, uintmax_t length, int morePrompts, int pressKey);
// More [Y]es, [N]o, [C]ontinous? -> "Y", "N" or "C" in inputText and commandResult.
void MorePrompt();
// Press [ANY KEY] to continue: waits for one key.
void PressAnyKey();
