// TOLVANES.DAT as tolvanes-ads sees it: the file's bytes cut into pieces, each an ad record as
// the door writes it (an empty line, a rule of 70 "=", the DATE/TIME/FROM line, a rule, one to
// ten lines of text, a rule) or a run of lines that is no such record. Pieces only point into
// the bytes, so whatever is not changed is written back exactly as it was read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of the file: [start, contentEnd) is its text, [contentEnd, end) its CR LF or LF.
struct FileLine {
    size_t start = 0;
    size_t contentEnd = 0;
    size_t end = 0;
};

struct AdPiece {
    bool isAd = false;     // false: lines that are no ad record, kept as they stand
    size_t firstLine = 0;  // index into AdFile::lines
    size_t lineCount = 0;
    // Ads only: as stored.
    std::string date;  // mm-dd-yyyy
    std::string time;  // hh:mm:ss
    std::string from;
    int64_t stamp = 0;  // date and time as seconds of the calendar (see CalendarSeconds)
};

struct AdFile {
    std::string bytes;
    std::vector<FileLine> lines;
    std::vector<AdPiece> pieces;
};

// The number of lines of the whole record that starts at line i of lines (cut from bytes), its
// fields in ad, or 0 when none starts there. lines must reach 16 lines past i or the end of the
// file, so that the record's closing rule and the line after it are seen.
size_t AdRecordIn(std::string_view bytes, const std::vector<FileLine>& lines, size_t i,
                  AdPiece& ad);
// Cuts the bytes into lines and pieces.
AdFile ParseAdFile(std::string bytes);
// The text of line i, without its line end.
std::string_view LineText(const AdFile& file, size_t i);
// The bytes of a piece, its line ends included.
std::string_view PieceBytes(const AdFile& file, const AdPiece& piece);
// The ad's text lines (those after the heading, before the closing rule): first index, count.
size_t AdTextFirst(const AdPiece& ad);
size_t AdTextCount(const AdPiece& ad);

// Seconds counted on the calendar from 1970-01-01 00:00 (no time zone: both sides of a
// comparison are local times).
int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second);
