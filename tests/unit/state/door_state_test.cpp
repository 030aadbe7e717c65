// The fixed-width text type and the door record's start values.
#include "state/door_state.h"

#include <gtest/gtest.h>

#include <string>

#include "state/number_format.h"

namespace {

// A field that was never assigned differs from one assigned an empty string: the first reads as
// five zero codes, the second as five spaces.
TEST(FixedText, UnassignedHoldsCodeZeroCharacters) {
    FixedText<5> field;
    EXPECT_EQ(field.Text(), std::string(5, '\0'));
}

TEST(FixedText, AssignPadsOrCutsToWidth) {
    struct Case {
        std::string value;
        std::string expected;
    };
    // At width 5, "AB" gains three trailing spaces and "ABCDEFG" loses "FG", while leading spaces
    // stay. The zero code counts as an ordinary character, so those strings need an explicit
    // length; built from the bare literal they would end at the zero.
    const Case cases[] = {
        {"", "     "},        {"AB", "AB   "},   {"ABCDE", "ABCDE"},
        {"ABCDEFG", "ABCDE"}, {" A B", " A B "}, {std::string("A\0B", 3), std::string("A\0B  ", 5)},
    };
    for (const Case& c : cases) {
        FixedText<5> field;
        field = c.value;
        EXPECT_EQ(field.Text(), c.expected) << "value '" << c.value << "'";
        EXPECT_EQ(field.Text().size(), 5u);
    }
}

// "Stockholm" is cut to "Stockhol"; "Oslo" must then overwrite all eight places, or "khol" would
// remain behind it.
TEST(FixedText, ReassigningAShorterValueLeavesNoTail) {
    FixedText<8> field;
    field = "Stockholm";
    field = "Oslo";
    EXPECT_EQ(field.Text(), "Oslo    ");
}

TEST(DoorStateStart, EveryFieldStartsEmptyOrZero) {
    // Dirty a plain string, a fixed-width text and a number first, so that the reset has something
    // to undo in each kind of field.
    door.userName = "X";
    door.city = "Y";
    door.baudRate = 5;
    ResetDoorState();
    EXPECT_EQ(door.userName, "");
    // Fixed-width fields go back to zero codes, not to spaces, and keep their full length.
    EXPECT_EQ(door.city.Text(), std::string(24, '\0'));
    EXPECT_EQ(door.password.Text(), std::string(12, '\0'));
    EXPECT_EQ(door.dataPhone.Text(), std::string(13, '\0'));
    EXPECT_EQ(door.lastTimeOn.Text(), std::string(5, '\0'));
    EXPECT_EQ(door.expDate.Text(), std::string(20, '\0'));
    EXPECT_EQ(door.conferences.Text(), std::string(50, '\0'));
    EXPECT_EQ(door.callInfo10.Text(), std::string(5, '\0'));
    EXPECT_EQ(door.baudRate, 0);
    EXPECT_EQ(door.logoffMinute, 0);
    EXPECT_EQ(door.bytesLeft, 0);
    EXPECT_EQ(door.uploadBytes, 0);
    EXPECT_EQ(door.pageBell, 0);
    EXPECT_EQ(door.inputText, "");
    EXPECT_EQ(door.allowedKeys, "");
    EXPECT_EQ(door.timeCheckArmed, "");
    EXPECT_EQ(door.currentWindow, 0);
}

TEST(NumberFormat, SignOrSpaceThenDigits) {
    struct Case {
        double value;
        std::string expected;
    };
    const Case cases[] = {
        {45, " 45"},
        {0, " 0"},
        {-3, "-3"},
        {1234567, " 1234567"},
        {0.5, " .5"},
        {-2.25, "-2.25"},
        {3000000000.0, " 3000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value), c.expected) << c.value;
    EXPECT_EQ(FormatNumber(45.0f), " 45");
    EXPECT_EQ(FormatNumber(-1), "-1");
    // The integer division yields 1 before the call, so no fraction reaches the formatter.
    EXPECT_EQ(FormatNumber(2047 / 1024), " 1");
}

}  // namespace
