// The escape-sequence parser shared by the key decoders: where each byte leaves a sequence, the
// numbers of ESC [, and what a time-out gives up.
#include "platform/terminal/escape_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts a sequence at ESC, feeds the bytes after it and returns the last step; every earlier
// step must have held the byte.
EscapeStep Sequence(EscapeParser& p, const std::string& afterEscape) {
    EscapeStart(p);
    EscapeStep step{EscapeStepKind::Held, EscapeState::Ground};
    for (size_t i = 0; i < afterEscape.size(); ++i) {
        EXPECT_EQ(step.kind, EscapeStepKind::Held) << "ended early at byte " << i;
        step = EscapeFeed(p, static_cast<uint8_t>(afterEscape[i]));
    }
    return step;
}

struct StepCase {
    const char* bytes;  // after the ESC
    EscapeStepKind kind;
    EscapeState form;
};

TEST(EscapeParser, EndsEachFormAtItsFinalOrAtABreakingByte) {
    using K = EscapeStepKind;
    using S = EscapeState;
    const StepCase cases[] = {
        {"[A", K::Final, S::Csi},
        {"[15;5~", K::Final, S::Csi},
        {"[?25h", K::Final, S::Csi},     // a private marker
        {"[1 q", K::Final, S::Csi},      // an intermediate before the final
        {"[1[", K::Final, S::Csi},       // '[' later on is a final
        {"[1\r", K::BrokenOff, S::Csi},  // a control byte
        {"[\x7f", K::BrokenOff, S::Csi},
        {"[2\x85", K::BrokenOff, S::Csi},  // a high byte
        {"[[A", K::Final, S::LinuxF},
        {"[[~", K::Final, S::LinuxF},
        {"[[\x1b", K::BrokenOff, S::LinuxF},
        {"OP", K::Final, S::Ss3},
        {"O5P", K::Final, S::Ss3},  // a modifier before the key
        {"O ", K::Final, S::Ss3},
        {"O\n", K::BrokenOff, S::Ss3},
        {"O\x7f", K::BrokenOff, S::Ss3},
        {"x", K::EscapeByte, S::Escape},
        {"(", K::EscapeByte, S::Escape},
        {"\r", K::EscapeByte, S::Escape},
        {"\xc3", K::EscapeByte, S::Escape},
    };
    for (const StepCase& c : cases) {
        EscapeParser p;
        EscapeStep step = Sequence(p, c.bytes);
        EXPECT_EQ(step.kind, c.kind) << c.bytes;
        if (c.kind != K::EscapeByte) {
            EXPECT_EQ(step.form, c.form) << c.bytes;
        }
        EXPECT_EQ(p.state, S::Ground) << c.bytes;
    }
}

TEST(EscapeParser, IntermediatesGoOnToAFinalWhenAsked) {
    EscapeParser p;
    ASSERT_EQ(Sequence(p, "(").kind, EscapeStepKind::EscapeByte);
    EscapeBeginIntermediate(p);
    EXPECT_EQ(EscapeFeed(p, ' ').kind, EscapeStepKind::Held);
    EscapeStep step = EscapeFeed(p, 'B');
    EXPECT_EQ(step.kind, EscapeStepKind::Final);
    EXPECT_EQ(step.form, EscapeState::Intermediate);

    ASSERT_EQ(Sequence(p, "#").kind, EscapeStepKind::EscapeByte);
    EscapeBeginIntermediate(p);
    step = EscapeFeed(p, '\x18');
    EXPECT_EQ(step.kind, EscapeStepKind::BrokenOff);
    EXPECT_EQ(step.form, EscapeState::Intermediate);
    EXPECT_EQ(p.state, EscapeState::Ground);
}

TEST(EscapeParser, SecondEscapeLeavesTheFirstAloneAndStartsAfresh) {
    EscapeParser p;
    EXPECT_EQ(Sequence(p, "\x1b").kind, EscapeStepKind::EscapeAlone);
    EXPECT_EQ(p.state, EscapeState::Escape);
    EXPECT_EQ(EscapeFeed(p, '[').kind, EscapeStepKind::Held);
    EXPECT_EQ(EscapeFeed(p, 'B').kind, EscapeStepKind::Final);
}

TEST(EscapeParser, CollectsTheNumbersOfACsiAfresh) {
    EscapeParser p;
    Sequence(p, "[15;5~");
    EXPECT_EQ(p.paramCount, 2);
    EXPECT_EQ(p.params[0], 15);
    EXPECT_EQ(p.params[1], 5);

    Sequence(p, "[A");  // the last sequence's numbers are gone
    EXPECT_EQ(p.paramCount, 0);
    EXPECT_EQ(p.params[0], 0);
    EXPECT_EQ(p.params[1], 0);

    Sequence(p, "[;7H");  // an empty first number is 0
    EXPECT_EQ(p.paramCount, 2);
    EXPECT_EQ(p.params[0], 0);
    EXPECT_EQ(p.params[1], 7);

    Sequence(p, "[123456~");  // a huge number stops at 9999
    EXPECT_EQ(p.params[0], 9999);

    Sequence(p, "[1;2;3;4;5;6~");  // at most four numbers
    EXPECT_EQ(p.paramCount, 4);
    EXPECT_EQ(p.params[2], 3);
}

TEST(EscapeParser, TimeOutSaysWhereTheSequenceStood) {
    struct Case {
        const char* bytes;
        EscapeState held;
        bool csiStarted;
    };
    const Case cases[] = {
        {"", EscapeState::Escape, false}, {"[", EscapeState::Csi, false},
        {"[1;", EscapeState::Csi, true},  {"[[", EscapeState::LinuxF, true},
        {"O", EscapeState::Ss3, false},   {"O5", EscapeState::Ss3, false},
    };
    for (const Case& c : cases) {
        EscapeParser p;
        Sequence(p, c.bytes);
        EXPECT_EQ(p.csiStarted, c.csiStarted) << c.bytes;
        EXPECT_EQ(EscapeTimeOut(p), c.held) << c.bytes;
        EXPECT_EQ(p.state, EscapeState::Ground) << c.bytes;
    }
}

}  // namespace
