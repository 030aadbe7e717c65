// The caller's character set when the caller's line carries UTF-8: the door's CP437 bytes go
// out as the UTF-8 of their glyphs, and what the caller types comes back as CP437 bytes, one
// byte at a time, so that a character split between two reads is joined.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The reader of the caller's UTF-8: the character begun and the bytes it still needs.
struct Utf8Reader {
    char32_t code = 0;
    char32_t least = 0;  // the smallest code point of this length (below it: an overlong form)
    uint8_t need = 0;    // continuation bytes still to come
};

// Feeds one byte from the caller. Returns the CP437 byte of a finished character, or -1 while a
// character is unfinished, for a broken or overlong sequence, and for a character that has no
// CP437 form. ASCII comes back as it is; a character whose CP437 code would be a control code
// (32 or below, or 127) counts as having none, so that no typed symbol acts as a key.
int Utf8ReaderFeed(Utf8Reader& reader, uint8_t byte);

// Appends CP437 text as UTF-8 for the caller's line: every byte as its glyph, except the control
// codes a terminal acts on (NUL, BEL, BS, TAB, LF, FF, CR, ESC), which stay as they are.
void AppendCp437ForUtf8Line(std::string& out, std::string_view cp437);
