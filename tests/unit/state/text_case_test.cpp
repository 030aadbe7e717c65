// ASCII-only case conversion of CP437 text.
#include "state/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextCase, OnlyAsciiLettersChangeCase) {
    struct Case {
        std::string text;
        std::string upper;
        std::string lower;
    };
    // The neighbours of the letter ranges ('@', '[', '`', '{'), CP437 letters with accents
    // (0x84 a-umlaut, 0x8E A-umlaut, 0xE1 sharp s) and code 0 stay as they are.
    const Case cases[] = {
        {"", "", ""},
        {"john doe", "JOHN DOE", "john doe"},
        {"McDonald's 3rd", "MCDONALD'S 3RD", "mcdonald's 3rd"},
        {"@AZ[`az{", "@AZ[`AZ{", "@az[`az{"},
        {"\x84\x8E\xE1x", "\x84\x8E\xE1X", "\x84\x8E\xE1x"},
        {std::string("a\0B", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperAscii(c.text), c.upper) << c.text;
        EXPECT_EQ(LowerAscii(c.text), c.lower) << c.text;
    }
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const bool lower = code >= 'a' && code <= 'z', upper = code >= 'A' && code <= 'Z';
        EXPECT_EQ(UpperAscii(c), lower ? static_cast<char>(code - 32) : c) << code;
        EXPECT_EQ(LowerAscii(c), upper ? static_cast<char>(code + 32) : c) << code;
    }
}

}  // namespace
