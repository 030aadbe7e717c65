// The reading rules of the text drop files and the number format they are written in.
#include "setup/dropfiles/drop_file_lines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the helpers that drop-file readers and writers share, on short literal strings without
// fixtures or the door record. Reading goes from splitting into lines, through trimming a value,
// to converting it within a range, with DropFileDamage naming the line that fails. Writing builds
// lines with CRLF first and then gives them the line ends of the old file. Binary records have
// their own helpers, which work at byte offsets.
TEST(DropFileLines, SplitsAtCrLfOrLfAlone) {
    using Lines = std::vector<std::string>;
    // A final line end opens no further empty line, but an empty line in between counts and so
    // does a last one without an end. A closing 0x1A is not a line, and a CR alone does not split.
    EXPECT_EQ(SplitDropFileLines("A\r\nB\r\n"), (Lines{"A", "B"}));
    EXPECT_EQ(SplitDropFileLines("A\nB\n"), (Lines{"A", "B"}));
    EXPECT_EQ(SplitDropFileLines("A\r\n\r\nC"), (Lines{"A", "", "C"}));
    EXPECT_EQ(SplitDropFileLines("A\r\nB\r\n\x1a"), (Lines{"A", "B"}));
    EXPECT_EQ(SplitDropFileLines("A\rB\n"), (Lines{"A\rB"}));
    EXPECT_EQ(SplitDropFileLines(""), Lines{});
}

TEST(DropFileLines, TextValueIsTheWholeLineWithoutBlanksOrQuotes) {
    // Commas do not end a value. A quoted one stops at its closing quote and drops what follows;
    // without a closing quote it runs to the end.
    const std::pair<std::string, std::string> cases[] = {
        {"COM1:", "COM1:"},
        {"   JOHN SMITH  ", "JOHN SMITH"},
        {"1,2,3", "1,2,3"},
        {"\"SMITH, JOHN\"", "SMITH, JOHN"},
        {"  \"A,B\" rest", "A,B"},
        {"\"open quote", "open quote"},
        {"", ""},
        {"\tY", "Y"},
    };
    for (const auto& [line, value] : cases) EXPECT_EQ(TextValue(line), value) << line;
}

TEST(DropFileLines, TheWriteBackKeepsTheLineEndAndTheBytesAfterItsLines) {
    // The first line decides for the whole file, and CRLF is the default where there is no line
    // end.
    EXPECT_EQ(LineEndOf("A\nB\r\n"), "\n");
    EXPECT_EQ(LineEndOf("A\r\nB\n"), "\r\n");
    EXPECT_EQ(LineEndOf("\nB"), "\n");
    EXPECT_EQ(LineEndOf("no end"), "\r\n");
    EXPECT_EQ(BytesAfterLine("A\nB\r\nC\x1a", 2), "C\x1a");
    EXPECT_EQ(BytesAfterLine("A\nB", 1), "B");
    EXPECT_EQ(BytesAfterLine("A\nB", 2), "");
    EXPECT_EQ(BytesAfterLine("A\n", 0), "A\n");
    // Each line takes the end of the same line of the old file; past its last end, the file's.
    const struct {
        const char* built;
        const char* old;
        const char* written;
    } ends[] = {
        {" 2 \r\nX\r\r\n", "a\nb\n", " 2 \nX\r\n"},
        {" 2 \r\n", "a\r\n", " 2 \r\n"},
        {"1\r\n2\r\n3\r\n4\r\n", "a\r\nb\nc\r\n", "1\r\n2\n3\r\n4\r\n"},  // WWIV's mix
        {"1\r\n2\r\n3\r\n", "a\nb\r\nc", "1\n2\r\n3\n"},
        {"1\r\n2\r\n", "", "1\r\n2\r\n"},
    };
    // In the fourth row the old third line has no end, so the new one takes LF, the end of the old
    // file's first line. In the first row only the final CRLF is exchanged; the CR before it
    // belongs to the text.
    for (const auto& c : ends) EXPECT_EQ(WithLineEndsOf(c.built, c.old), c.written) << c.old;
}

TEST(DropFileLines, MissingLinesAndWrongValuesAreDamage) {
    DropFileLines file("COM1:\r\nABC\r\n40000\r\n");
    EXPECT_EQ(file.Text(1), "COM1:");
    auto reason = [&](auto read) -> std::string {
        try {
            read();
        } catch (const DropFileDamage& damage) {
            return damage.reason;
        }
        return "";
    };
    EXPECT_EQ(reason([&] { file.Line(4); }), "it ends before line 4");
    EXPECT_EQ(reason([&] { file.Number(2); }), "line 2 is not a number");
    // 40000 is above 32767 but fits 32 bits, so the same line is damage for one reader and a value
    // for the other.
    EXPECT_EQ(reason([&] { file.Int16(3); }), "the number on line 3 is out of range");
    EXPECT_EQ(file.Int32(3), 40000);
}

TEST(DropFileLines, NumbersAreWrittenWithSignOrBlankAndATrailingBlank) {
    EXPECT_EQ(NumberLine(2400), " 2400 \r\n");
    EXPECT_EQ(NumberLine(-1), "-1 \r\n");
    EXPECT_EQ(NumberLine(0), " 0 \r\n");
    EXPECT_EQ(NumberLine(1.5), " 1.5 \r\n");
    EXPECT_EQ(NumberLine(123456.0f), " 123456 \r\n");
    EXPECT_EQ(FieldLine(FixedText<5>("Z")), "Z    \r\n");
}

TEST(DropFileLines, AFieldCutFromALongerValueIsWrittenWhole) {
    // The list has 53 characters, so the field holds only its first 50. While the field still
    // equals that beginning, the full list is written; once changed, the field itself is, padded
    // to 50.
    const std::string list = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21";
    FixedText<50> field(list);
    EXPECT_EQ(FieldLine(field, list), list + "\r\n");
    FixedText<50> changed("9");
    EXPECT_EQ(FieldLine(changed, list), "9" + std::string(49, ' ') + "\r\n");
    EXPECT_EQ(FieldLine(FixedText<50>("1,2,3"), "1,2,3"), "1,2,3" + std::string(45, ' ') + "\r\n");
}

TEST(DropFileLines, RecordFieldsAreLittleEndian) {
    std::string record(8, '\0');
    PutRecordInt16(record, 0, -2);
    PutRecordInt32(record, 2, 98765);
    EXPECT_EQ(record.substr(0, 2), "\xfe\xff");
    EXPECT_EQ(RecordInt16(record, 0), -2);
    EXPECT_EQ(RecordInt32(record, 2), 98765);
    // These four bytes overlap the 32-bit value at offsets 2 to 5, so that one has to be checked
    // first.
    PutRecordSingle(record, 4, 1830.0f);
    EXPECT_EQ(record.substr(4, 4), std::string("\x00\xc0\xe4\x44", 4));
    EXPECT_EQ(RecordSingle(record, 4), 1830.0f);
}

}  // namespace
