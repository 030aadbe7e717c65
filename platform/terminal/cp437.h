// The PC's character set (code page 437) and Unicode: the glyph of every byte, as shown on the
// local terminal, and the way back for keys typed as UTF-8.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point shown for a CP437 byte (byte 0 shows as a space).
char32_t Cp437ToUnicode(uint8_t byte);
// Appends the UTF-8 form of a CP437 byte's glyph.
void AppendCp437AsUtf8(std::string& out, uint8_t byte);
// Writes the UTF-8 form of a CP437 byte's glyph into out (at least 4 bytes); returns its length.
int Cp437ToUtf8(uint8_t byte, char* out);
// The CP437 byte for a code point, or -1 when the code page has none.
int Cp437FromUnicode(char32_t code);
