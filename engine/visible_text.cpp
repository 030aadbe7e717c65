// The visible part of a coded text: colour codes dropped, macro words replaced by their values,
// the action words (bell, clear, More, Press-any-key) left out.
#include "engine/visible_text.h"

#include "engine/macro.h"
#include "state/coded_text.h"

namespace {

// The macro words that act (bell, clear, More, Press-any-key) instead of giving a value.
bool IsActionWord(std::string_view word) {
    return word == "@BEEP@" || word == "@CLS@" || word == "@MORE@" || word == "@WAIT@";
}

}  // namespace

// Walks the text as WriteCoded does, keeping what it would show.
std::string VisibleText(std::string_view text) {
    std::string shown;
    for (CodedWalk walk{text}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (piece.kind == CodedKind::Text)
            shown += piece.text;
        else if (piece.kind == CodedKind::MacroWord && !IsActionWord(piece.text))
            shown += ExpandMacro(piece.text);
    }
    return shown;
}
