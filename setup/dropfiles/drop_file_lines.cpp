// Line splitting, value reading, record fields and the number format of the drop files.
#include "setup/dropfiles/drop_file_lines.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "state/number_format.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t SkipBlanks(std::string_view text, size_t at = 0) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// Counts the digits starting at `at`.
size_t DigitRun(std::string_view text, size_t at) {
    size_t n = 0;
    while (at + n < text.size() && IsDigit(text[at + n])) ++n;
    return n;
}

}  // namespace

std::vector<std::string> SplitDropFileLines(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::string TextValue(std::string_view line) {
    line.remove_prefix(SkipBlanks(line));
    if (!line.empty() && line.front() == '"') {
        line.remove_prefix(1);
        return std::string(line.substr(0, line.find('"')));
    }
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

size_t ScanNumber(std::string_view text, double& value) {
    value = 0;
    size_t at = SkipBlanks(text);
    size_t start = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    size_t whole = DigitRun(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = DigitRun(text, at + 1);
        if (whole > 0 || fraction > 0) at += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return 0;
    // An exponent counts only when digits follow it.
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        size_t e = at + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        size_t digits = DigitRun(text, e);
        if (digits > 0) at = e + digits;
    }
    std::string number(text.substr(start, at - start));
    value = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(value)) value = 0;
    return at;
}

bool NumberValue(std::string_view line, double& value) {
    size_t end = ScanNumber(line, value);
    if (end == 0) return false;
    return end == line.size() || IsBlank(line[end]) || line[end] == ',';
}

double LeadingNumber(std::string_view text) {
    double value;
    ScanNumber(text, value);
    return value;
}

const std::string& DropFileLines::Line(int n) const {
    if (n < 1 || static_cast<size_t>(n) > lines.size())
        throw DropFileDamage{"it ends before line " + std::to_string(n)};
    return lines[n - 1];
}

std::string DropFileLines::Text(int n) const {
    return TextValue(Line(n));
}

double DropFileLines::Number(int n) const {
    double value;
    if (!NumberValue(Line(n), value))
        throw DropFileDamage{"line " + std::to_string(n) + " is not a number"};
    return value;
}

long long DropFileLines::Whole(int n, long long low, long long high) const {
    double value = std::nearbyint(Number(n));
    if (value < static_cast<double>(low) || value > static_cast<double>(high))
        throw DropFileDamage{"the number on line " + std::to_string(n) + " is out of range"};
    return static_cast<long long>(value);
}

int16_t RecordInt16(std::string_view record, size_t offset) {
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

long long RoundedWithin(double value, long long low, long long high) {
    if (std::isnan(value)) return 0;
    double whole = std::nearbyint(value);
    if (whole < static_cast<double>(low)) return low;
    if (whole > static_cast<double>(high)) return high;
    return static_cast<long long>(whole);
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

std::string DamagedDropFileMessage(const std::string& path, const std::string& reason) {
    return "Drop file ( " + path + " ) is damaged: " + reason + "!";
}
