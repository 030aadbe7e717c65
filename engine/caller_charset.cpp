// UTF-8 for the caller's line: CP437 text out as the UTF-8 of its glyphs, the caller's UTF-8
// back to CP437, with the code points checked as UTF-8 demands (no overlong forms, no
// surrogates, nothing above U+10FFFF).
#include "engine/caller_charset.h"

#include "platform/terminal/cp437.h"

namespace {

// The control codes the caller's terminal acts on: sent as they are, never as glyphs.
bool IsLineControl(uint8_t byte) {
    switch (byte) {
        case 0:
        case 7:
        case 8:
        case 9:
        case 10:
        case 12:
        case 13:
        case 27:
            return true;
        default:
            return false;
    }
}

// A finished character: its CP437 byte when it has a printable one above ASCII, else -1.
int CharacterByte(char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    const int byte = Cp437FromUnicode(code);
    return byte >= 128 ? byte : -1;
}

// Starts a character at a lead byte; any other byte (a stray continuation, an impossible lead)
// starts nothing.
void StartCharacter(Utf8Reader& r, uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        r = {static_cast<char32_t>(byte & 0x1F), 0x80, 1};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        r = {static_cast<char32_t>(byte & 0x0F), 0x800, 2};
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        r = {static_cast<char32_t>(byte & 0x07), 0x10000, 3};
    }
}

}  // namespace

int Utf8ReaderFeed(Utf8Reader& r, uint8_t byte) {
    if (r.need > 0) {
        if ((byte & 0xC0) == 0x80) {
            r.code = (r.code << 6) | (byte & 0x3F);
            if (--r.need > 0) return -1;
            return r.code < r.least ? -1 : CharacterByte(r.code);
        }
        r.need = 0;  // broken off: what came so far is dropped, this byte starts afresh
    }
    if (byte < 0x80) return byte;
    StartCharacter(r, byte);
    return -1;
}

void AppendCp437ForUtf8Line(std::string& out, std::string_view cp437) {
    for (char c : cp437) {
        const auto byte = static_cast<uint8_t>(c);
        if (IsLineControl(byte))
            out.push_back(c);
        else
            AppendCp437AsUtf8(out, byte);
    }
}
