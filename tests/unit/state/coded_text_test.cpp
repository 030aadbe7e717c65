// The walk through a coded text: which pieces the door's texts and the ads' lines are made of.
#include "state/coded_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pieces, one word each: T[text], C<background>/<foreground>, A<letter>, M[word], N[text].
std::string Pieces(std::string_view text, bool colourCodesOnly) {
    std::string pieces, whole;
    for (CodedWalk walk{text, 0, colourCodesOnly}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (!pieces.empty()) pieces += ' ';
        switch (piece.kind) {
            case CodedKind::Text:
                pieces += "T[" + std::string(piece.text) + "]";
                break;
            case CodedKind::Colour:
                pieces +=
                    "C" + std::to_string(piece.background) + "/" + std::to_string(piece.foreground);
                break;
            case CodedKind::Attribute:
                pieces += std::string("A") + piece.letter;
                break;
            case CodedKind::MacroWord:
                pieces += "M[" + std::string(piece.text) + "]";
                break;
            case CodedKind::Nothing:
                pieces += "N[" + std::string(piece.text) + "]";
                break;
        }
        whole += piece.text;
    }
    EXPECT_EQ(whole, text) << "every character belongs to one piece";
    return pieces;
}

struct Case {
    const char* text;
    const char* pieces;
};

TEST(CodedText, EveryCodeForm) {
    const Case cases[] = {
        {"", ""},
        {"plain text", "T[plain text]"},
        {"@X1FHello", "C1/15 T[Hello]"},
        {"@X0c", "C0/0"},  // lower-case digits count as 0
        {"@XbB@XiI@XnN", "Ab T[B] Ai T[I] An T[N]"},
        {"@XzQy", "C0/0 T[y]"},  // unknown digits count as 0
        {"one@@two", "T[one] N[@@] T[two]"},
        {"say @USER@ now @NOSUCH@", "T[say ] M[@USER@] T[ now ] M[@NOSUCH@]"},
        {"@CLS@@BEEP@", "M[@CLS@] M[@BEEP@]"},
        {"a@b", "T[a] N[@b]"},  // a lone at-sign takes the next character with it
        {"mail joe@example.com", "T[mail joe] N[@e] T[xample.com]"},
        // Cut off by the end of the text.
        {"A@X", "T[A] C0/0"},
        {"A@X1", "T[A] C1/0"},
        {"A@Xb", "T[A] Ab"},
        {"end@", "T[end] N[@]"},
        {"@", "N[@]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pieces(c.text, false), c.pieces) << c.text;
}

TEST(CodedText, ColourCodesOnlyLeaveOtherAtSignsAsText) {
    const Case cases[] = {
        {"@CLS@ BUY @USER@", "T[@CLS@ BUY @USER@]"},
        {"@X0CRED @MORE@", "C0/12 T[RED @MORE@]"},
        {"a@@b @ c@", "T[a@@b @ c@]"},
        {"@@X0C!", "T[@] C0/12 T[!]"},
        {"@XbBLINK@Xn", "Ab T[BLINK] An"},
        {"END@X1", "T[END] C1/0"},
        {"@X", "C0/0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pieces(c.text, true), c.pieces) << c.text;
}

}  // namespace
