// The record parser of tolvanes-ads. A record must be exactly what the door writes, line for
// line, whatever its text holds; where one is not, the lines up to the next place where a whole
// record starts are one piece that is kept as it stands.
#include "ads/ad_file.h"

namespace {

constexpr size_t kRuleLength = 70;
constexpr size_t kMaxTextLines = 10;

bool IsRule(std::string_view line) {
    return line.size() == kRuleLength && line.find_first_not_of('=') == std::string_view::npos;
}

bool Digits(std::string_view text, size_t at, size_t count, int& value) {
    value = 0;
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool Within(int value, int low, int high) {
    return value >= low && value <= high;
}

// "DATE: mm-dd-yyyy TIME: hh:mm:ss FROM: name": fills the ad's date, time, name and stamp.
bool ParseHeading(std::string_view line, AdPiece& ad) {
    if (line.size() < 38 || line.substr(0, 6) != "DATE: " || line.substr(16, 7) != " TIME: " ||
        line.substr(31, 7) != " FROM: " || line[8] != '-' || line[11] != '-' || line[25] != ':' ||
        line[28] != ':')
        return false;
    int month, day, year, hour, minute, second;
    if (!Digits(line, 6, 2, month) || !Digits(line, 9, 2, day) || !Digits(line, 12, 4, year) ||
        !Digits(line, 23, 2, hour) || !Digits(line, 26, 2, minute) || !Digits(line, 29, 2, second))
        return false;
    if (!Within(month, 1, 12) || !Within(day, 1, 31) || !Within(hour, 0, 23) ||
        !Within(minute, 0, 59) || !Within(second, 0, 59))
        return false;
    ad.date = std::string(line.substr(6, 10));
    ad.time = std::string(line.substr(23, 8));
    ad.from = std::string(line.substr(38));
    ad.stamp = CalendarSeconds(year, month, day, hour, minute, second);
    return true;
}

}  // namespace

// The number of lines of a whole record starting at line i, or 0 when none starts there. The
// record is read by its structure: the empty line, the rule, the heading and the rule, then one
// to ten lines of text up to the rule that is followed by an empty line or the file's end, as
// every record the door writes is. The text may hold anything a caller can type, rules and
// headings too, but no empty line. Only where lines that are no record were put right after a
// record (an edit by hand) does the first rule after the text's first line close it.
size_t AdRecordIn(std::string_view bytes, const std::vector<FileLine>& lines, size_t i,
                  AdPiece& ad) {
    const size_t count = lines.size();
    auto text = [&](size_t k) {
        return bytes.substr(lines[k].start, lines[k].contentEnd - lines[k].start);
    };
    // Every line of a record, the closing rule too, has its line end.
    auto whole = [&](size_t k) { return lines[k].end > lines[k].contentEnd; };
    if (i + 5 >= count) return 0;  // six lines at the least
    if (!text(i).empty() || !IsRule(text(i + 1)) || !IsRule(text(i + 3))) return 0;
    if (!ParseHeading(text(i + 2), ad)) return 0;
    const size_t firstText = i + 4;
    size_t closing = 0, firstRule = 0;
    for (size_t k = firstText + 1; k < count && k <= firstText + kMaxTextLines; ++k) {
        if (text(k).empty()) break;  // no record's text holds an empty line
        if (!IsRule(text(k))) continue;
        if (firstRule == 0) firstRule = k;
        if (k + 1 == count || text(k + 1).empty()) {
            closing = k;
            break;
        }
    }
    if (closing == 0) closing = firstRule;
    if (closing == 0 || text(firstText).empty()) return 0;
    for (size_t j = i; j <= closing; ++j)
        if (!whole(j)) return 0;
    return closing - i + 1;
}

namespace {

size_t RecordAt(const AdFile& file, size_t i, AdPiece& ad) {
    return AdRecordIn(file.bytes, file.lines, i, ad);
}

std::vector<FileLine> CutLines(const std::string& bytes) {
    std::vector<FileLine> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        FileLine line;
        line.start = at;
        size_t lf = bytes.find('\n', at);
        if (lf == std::string::npos) {
            line.contentEnd = line.end = bytes.size();
        } else {
            line.end = lf + 1;
            line.contentEnd = lf > at && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        }
        lines.push_back(line);
        at = line.end;
    }
    return lines;
}

}  // namespace

int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string_view LineText(const AdFile& file, size_t i) {
    const FileLine& line = file.lines[i];
    return std::string_view(file.bytes).substr(line.start, line.contentEnd - line.start);
}

std::string_view PieceBytes(const AdFile& file, const AdPiece& piece) {
    if (piece.lineCount == 0) return {};
    const size_t start = file.lines[piece.firstLine].start;
    const size_t end = file.lines[piece.firstLine + piece.lineCount - 1].end;
    return std::string_view(file.bytes).substr(start, end - start);
}

size_t AdTextFirst(const AdPiece& ad) {
    return ad.firstLine + 4;
}

size_t AdTextCount(const AdPiece& ad) {
    return ad.lineCount - 5;
}

AdFile ParseAdFile(std::string bytes) {
    AdFile file;
    file.bytes = std::move(bytes);
    file.lines = CutLines(file.bytes);
    size_t i = 0;
    while (i < file.lines.size()) {
        AdPiece piece;
        piece.firstLine = i;
        if (size_t n = RecordAt(file, i, piece); n > 0) {
            piece.isAd = true;
            piece.lineCount = n;
        } else {
            // Lines that are no record, up to where the next whole record starts.
            size_t k = i + 1;
            AdPiece probe;
            while (k < file.lines.size() && RecordAt(file, k, probe) == 0) ++k;
            piece = AdPiece();
            piece.firstLine = i;
            piece.lineCount = k - i;
        }
        file.pieces.push_back(piece);
        i += piece.lineCount;
    }
    return file;
}
