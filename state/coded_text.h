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
// past the end of the text where a code is cut off there.
inline CodedPiece NextCodedPiece(CodedWalk& walk) {
    const std::string_view text = walk.text;
    const std::size_t i = walk.at;
    const auto charAt = [text](std::size_t n) { return n < text.size() ? text[n] : '\0'; };
    const auto piece = [&walk, text, i](CodedKind kind, std::size_t end) {
        walk.at = end;
        return CodedPiece{kind, text.substr(i, end - i)};
    };
    const bool atSign = text[i] == '@';
    if (atSign && charAt(i + 1) == 'X') {
        const char code = charAt(i + 2);
        if (code == 'b' || code == 'i' || code == 'n') {
            CodedPiece attribute = piece(CodedKind::Attribute, i + 3);
            attribute.letter = code;
            return attribute;
        }
        CodedPiece colour = piece(CodedKind::Colour, i + 4);
        colour.background = CodedHexDigit(code);
        colour.foreground = CodedHexDigit(charAt(i + 3));
        return colour;
    }
    if (walk.colourCodesOnly) {
        const std::size_t next = text.find("@X", i + 1);
        return piece(CodedKind::Text, next == std::string_view::npos ? text.size() : next);
    }
    if (!atSign) {
        const std::size_t next = text.find('@', i);
        return piece(CodedKind::Text, next == std::string_view::npos ? text.size() : next);
    }
    if (charAt(i + 1) == '@') return piece(CodedKind::Nothing, i + 2);
    if (const std::size_t close = text.find('@', i + 1); close != std::string_view::npos)
        return piece(CodedKind::MacroWord, close + 1);
    return piece(CodedKind::Nothing, i + 2);
}
