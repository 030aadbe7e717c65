// The codes in the door's texts, read one piece at a time: plain runs of text between them,
// "@Xbf" a colour code (background b, foreground f, one hexadecimal digit each, anything else
// counting as 0, digits cut off by the end of the text too), "@Xb", "@Xi" and "@Xn" blink,
// inverse and normal, "@@" nothing, "@WORD@" a macro word, and an at-sign with no other after it
// nothing, taking the next character with it. Text from outside (an ad shown safely) has its
// colour codes only: every other at-sign is text.
// Header only, so that tolvanes-ads strips codes as the door reads them without linking the
// door's libraries.
#pragma once

#include <cstddef>
#include <string_view>

enum class CodedKind {
    Text,       // characters to show as they are
    Colour,     // "@Xbf": background and foreground
    Attribute,  // "@Xb", "@Xi", "@Xn": letter
    MacroWord,  // "@WORD@": text is the word, both at-signs included
    Nothing,    // "@@", or a lone at-sign and the character after it
};

struct CodedPiece {
    CodedKind kind = CodedKind::Text;
    std::string_view text;  // the piece as it stands in the text
    char letter = 0;        // of an attribute: 'b', 'i' or 'n'
    int background = 0;     // of a colour, 0-15
    int foreground = 0;
};

// Where a walk through a coded text has got to.
struct CodedWalk {
    std::string_view text;
    std::size_t at = 0;
    bool colourCodesOnly = false;  // only "@X" codes are codes, every other at-sign is text
};

// One hexadecimal digit of a colour code (0-9, A-F); anything else counts as 0.
constexpr int CodedHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

inline bool CodedWalkDone(const CodedWalk& walk) {
    return walk.at >= walk.text.size();
}

// The piece at the walk's position (which must not be at the end); the walk moves past it, and
// past the end of the text where a code is cut off there. Inlined into each walk, so that a
// piece costs no call on the way of every text to the caller.
[[gnu::always_inline]] inline CodedPiece NextCodedPiece(CodedWalk& walk) {
    const std::string_view text = walk.text;
    const std::size_t i = walk.at, size = text.size();
    const auto charAt = [text, size](std::size_t n) { return n < size ? text[n] : '\0'; };
    CodedPiece piece;
    std::size_t end;
    if (text[i] == '@' && charAt(i + 1) == 'X') {
        const char code = charAt(i + 2);
        if (code == 'b' || code == 'i' || code == 'n') {
            piece.kind = CodedKind::Attribute;
            piece.letter = code;
            end = i + 3;
        } else {
            piece.kind = CodedKind::Colour;
            piece.background = CodedHexDigit(code);
            piece.foreground = CodedHexDigit(charAt(i + 3));
            end = i + 4;
        }
    } else if (walk.colourCodesOnly) {
        end = text.find("@X", i + 1);  // piece.kind is Text
    } else if (text[i] != '@') {
        end = text.find('@', i);
    } else if (charAt(i + 1) == '@') {
        piece.kind = CodedKind::Nothing;
        end = i + 2;
    } else if (const std::size_t close = text.find('@', i + 1); close != std::string_view::npos) {
        piece.kind = CodedKind::MacroWord;
        end = close + 1;
    } else {
        piece.kind = CodedKind::Nothing;  // a lone at-sign and the character after it
        end = i + 2;
    }
    walk.at = end;  // npos, or beyond the end of a code cut off
    piece.text = std::string_view(text.data() + i, (end < size ? end : size) - i);
    return piece;
}
