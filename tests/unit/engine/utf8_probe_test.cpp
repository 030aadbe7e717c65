// UTF8=AUTO's reading of the terminal's cursor-position answer among the caller's bytes.
#include "engine/utf8_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Probe, TheFirstWholeCursorAnswerGivesItsColumnAndEnd) {
    const struct {
        std::string bytes;
        size_t end;
        int column;
    } cases[] = {
        {"\x1b[1;2R", 6, 2},
        {"\x1b[24;3Rxyz", 7, 3},
        {"ab\x1b[A\x1b[5;12R", 12, 12},      // a cursor key first, typed keys before it
        {"\x1b[1;2", std::string::npos, 0},  // not whole yet
        {"\x1b[;2R\x1b[1R", std::string::npos, 0},
        {"\x1b[1;R", std::string::npos, 0},
        {"", std::string::npos, 0},
    };
    for (const auto& c : cases) {
        int column = 0;
        EXPECT_EQ(CursorAnswerEnd(c.bytes, column), c.end) << c.bytes.substr(1);
        if (c.end != std::string::npos) {
            EXPECT_EQ(column, c.column) << c.bytes.substr(1);
        }
    }
}

}  // namespace
