// The reading rules shared by the drop-file readers and the write-back: lines ending in CR LF or
// LF alone, one value per line (text, number or the whole line; numbers read as
// state/number_text.h reads them), the little-endian fields of the binary records, the number
// format of the text drop files, the file's own line end and the bytes after the rewritten lines,
// and the orderly stop on a drop file that cannot be used. Line numbers are 1-based, as the
// formats count them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/fixed_text.h"
#include "state/number_text.h"

// A drop file that is too short or holds a value of the wrong kind; reason names the place.
struct DropFileDamage {
    std::string reason;
    std::string advice = "";  // a second line that names the fix, when one is known
};

// The lines of a text drop file: split at LF, a CR before the LF dropped, a final DOS end-of-file
// mark (code 26) ignored.
std::vector<std::string> SplitDropFileLines(std::string_view bytes);

// The text value of a line: leading blanks skipped, trailing blanks dropped; a value that starts
// with a double quote is the text up to the next one, without the quotes.
std::string TextValue(std::string_view line);

// The text without its control characters (codes below 32, and 127): a caller's name or city
// from a drop file reaches every reader of the ads, so no escape sequence may ride in it. Every
// other byte, the CP437 characters above 127 included, is kept.
std::string WithoutControls(std::string_view text);

// The lines of one text drop file, with the checked reads the readers need. Every read throws
// DropFileDamage when the line is missing or its value is not what the format says.
struct DropFileLines {
    std::vector<std::string> lines;

    explicit DropFileLines(std::string_view bytes) : lines(SplitDropFileLines(bytes)) {}
    // The whole line n, exactly as it is.
    const std::string& Line(int n) const;
    // The whole line n as a text: without its control characters.
    std::string LineText(int n) const { return WithoutControls(Line(n)); }
    // The text value of line n, without its control characters.
    std::string Text(int n) const;
    // The number on line n.
    double Number(int n) const;
    // The number on line n rounded to a whole number within [low, high].
    long long Whole(int n, long long low, long long high) const;
    int16_t Int16(int n) const { return static_cast<int16_t>(Whole(n, INT16_MIN, INT16_MAX)); }
    int32_t Int32(int n) const { return static_cast<int32_t>(Whole(n, INT32_MIN, INT32_MAX)); }
};

// Little-endian fields of a record.
int16_t RecordInt16(std::string_view record, size_t offset);
int32_t RecordInt32(std::string_view record, size_t offset);
float RecordSingle(std::string_view record, size_t offset);
void PutRecordInt16(std::string& record, size_t offset, int16_t value);
void PutRecordInt32(std::string& record, size_t offset, int32_t value);
void PutRecordSingle(std::string& record, size_t offset, float value);

// One value line of a text drop file in the number format: sign or blank, digits, a trailing
// blank, CR LF.
std::string NumberLine(double value);
std::string NumberLine(float value);
std::string NumberLine(long long value);
inline std::string NumberLine(int value) {
    return NumberLine(static_cast<long long>(value));
}
inline std::string NumberLine(int16_t value) {
    return NumberLine(static_cast<long long>(value));
}
// One text line: the text exactly, CR LF.
std::string TextLine(std::string_view text);
// A fixed-width field at its full width, CR LF. When the file held a longer value that the field
// was cut from and the field is unchanged, the file's value is written whole instead.
template <std::size_t N>
std::string FieldLine(const FixedText<N>& field, std::string_view asRead = {}) {
    if (asRead.size() > N && FixedText<N>(asRead) == field) return TextLine(asRead);
    return TextLine(field.View());
}

// The line end a text drop file uses: LF alone when its first line ends so, else CR LF.
std::string_view LineEndOf(std::string_view bytes);
// The bytes after line n and its line end, exactly as they are (an end-of-file mark too); empty
// when the file holds no more.
std::string_view BytesAfterLine(std::string_view bytes, int n);
// Lines built with CR LF (TextLine, NumberLine, FieldLine), each with the line end of the same line
// of the old file (a board may mix CR LF and LF lines); a line the old file does not end gets the
// file's line end.
std::string WithLineEndsOf(std::string_view crlfLines, std::string_view old);

// Ends the program in order over a drop file that cannot be used: the message in light red on
// the local screen (and on stderr when no one watches it), as every start-up failure.
// An advice line, when given, follows in yellow.
[[noreturn]] void StopOverDropFile(const std::string& message, const std::string& advice = "");
// The message for a damaged drop file, naming the file.
std::string DamagedDropFileMessage(const std::string& path, const std::string& reason);
