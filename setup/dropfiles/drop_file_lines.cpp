// Line splitting, value reading, record fields and the number format of the drop files.
#include "setup/dropfiles/drop_file_lines.h"

#include <bit>
#include <cmath>

#include "state/number_format.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

size_t SkipBlanks(std::string_view text, size_t at = 0) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

}  // namespace

std::vector<std::string> SplitDropFileLines(std::string_view bytes) {
    // Only one mark, and only as the very last byte, is dropped, so "A", CR LF and the mark give
    // one line rather than a second one holding the mark.
    if (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // A last line without LF is kept, while a closing LF adds no empty line: "a\nb" and
        // "a\nb\n" both give two lines.
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::string TextValue(std::string_view line) {
    line.remove_prefix(SkipBlanks(line));
    if (!line.empty() && line.front() == '"') {
        line.remove_prefix(1);
        // Blanks inside the quotes stay. Without a closing quote, find gives npos and the value
        // runs to the end of the line.
        return std::string(line.substr(0, line.find('"')));
    }
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

std::string WithoutControls(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    // The cast matters where char is signed: a CP437 byte such as 0x82 would be negative, count as
    // below 32 and be lost from the name.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) kept += c;
    return kept;
}

const std::string& DropFileLines::Line(int n) const {
    if (n < 1 || static_cast<size_t>(n) > lines.size())
        throw DropFileDamage{"it ends before line " + std::to_string(n)};
    return lines[n - 1];
}

std::string DropFileLines::Text(int n) const {
    return WithoutControls(TextValue(Line(n)));
}

double DropFileLines::Number(int n) const {
    double value;
    if (!NumberValue(Line(n), value))
        throw DropFileDamage{"line " + std::to_string(n) + " is not a number"};
    return value;
}

long long DropFileLines::Whole(int n, long long low, long long high) const {
    // Rounding comes before the range check, so for Int16 32767.4 passes as 32767, while 32767.5
    // becomes 32768 and is refused. In the default rounding mode halves go to the even number: 2.5
    // gives 2.
    double value = std::nearbyint(Number(n));
    if (value < static_cast<double>(low) || value > static_cast<double>(high))
        throw DropFileDamage{"the number on line " + std::to_string(n) + " is out of range"};
    return static_cast<long long>(value);
}

int16_t RecordInt16(std::string_view record, size_t offset) {
    // Each byte goes through uint8_t first, since a signed char of 0xFF would widen to 0xFFFF and
    // overwrite the high byte. The bytes 2C 01 give 300. As in the other record functions, the
    // caller must make sure that the field lies inside the record, because the index is not
    // checked.
    auto b = [&](size_t i) {
        return static_cast<uint16_t>(static_cast<uint8_t>(record[offset + i]));
    };
    return static_cast<int16_t>(b(0) | b(1) << 8);
}

int32_t RecordInt32(std::string_view record, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(record[offset + i])) << (8 * i);
    return static_cast<int32_t>(value);
}

float RecordSingle(std::string_view record, size_t offset) {
    // The bits are taken over, not converted: the bytes 00 00 80 3F are the integer 1065353216 and
    // the single 1.0.
    return std::bit_cast<float>(static_cast<uint32_t>(RecordInt32(record, offset)));
}

void PutRecordInt16(std::string& record, size_t offset, int16_t value) {
    uint16_t bits = static_cast<uint16_t>(value);
    record[offset] = static_cast<char>(bits & 0xff);
    record[offset + 1] = static_cast<char>(bits >> 8);
}

void PutRecordInt32(std::string& record, size_t offset, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xff);
}

void PutRecordSingle(std::string& record, size_t offset, float value) {
    PutRecordInt32(record, offset, static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

std::string NumberLine(double value) {
    return FormatNumber(value) + " \r\n";
}

std::string NumberLine(float value) {
    return FormatNumber(value) + " \r\n";
}

std::string NumberLine(long long value) {
    return FormatNumber(value) + " \r\n";
}

std::string TextLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    return line;
}

std::string_view LineEndOf(std::string_view bytes) {
    size_t end = bytes.find('\n');
    // The test for 0 must stand before bytes[end - 1], which an LF as the first byte would put
    // ahead of the text.
    return end != std::string_view::npos && (end == 0 || bytes[end - 1] != '\r') ? "\n" : "\r\n";
}

std::string_view BytesAfterLine(std::string_view bytes, int n) {
    size_t at = 0;
    for (int line = 0; line < n; ++line) {
        size_t end = bytes.find('\n', at);
        // Line n without a line end counts as the last one, so nothing follows it. With n = 0 the
        // loop never runs and all bytes come back.
        if (end == std::string_view::npos) return {};
        at = end + 1;
    }
    return bytes.substr(at);
}

std::string WithLineEndsOf(std::string_view crlfLines, std::string_view old) {
    // Taken before the loop, which eats old from the front until its first line is gone.
    const std::string_view fileEnd = LineEndOf(old);
    std::string out;
    out.reserve(crlfLines.size());
    while (!crlfLines.empty()) {
        size_t end = crlfLines.find('\n');
        std::string_view line = crlfLines.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += line;
        // A last piece without LF gets no line end, just as it came in.
        if (end == std::string_view::npos) break;
        // Both texts advance one line per turn. With CR LF, LF and no line end in a three-line old
        // file, three new lines end in CR LF, LF and CR LF, the last from fileEnd.
        const size_t oldEnd = old.find('\n');
        if (oldEnd == std::string_view::npos)
            out += fileEnd;
        else
            out += oldEnd > 0 && old[oldEnd - 1] == '\r' ? "\r\n" : "\n";
        // Once old has no LF left it is emptied, so all further lines take fileEnd.
        old.remove_prefix(oldEnd == std::string_view::npos ? old.size() : oldEnd + 1);
        crlfLines.remove_prefix(end + 1);
    }
    return out;
}

std::string DamagedDropFileMessage(const std::string& path, const std::string& reason) {
    return "Drop file ( " + path + " ) is damaged: " + reason + "!";
}
