// TOLVANES.DAT read as a stream: the records one at a time through a window of a few lines, so
// that a command over the whole database holds the same memory whatever its size. The records
// are cut exactly as ParseAdFile cuts them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_file.h"
#include "platform/files/file_lock.h"

// Where the stream has got to in the file.
struct AdStream {
    LockedFile* file = nullptr;
    uintmax_t length = 0;  // bytes of the file read, from its start
    uintmax_t readAt = 0;
    std::string window;           // the bytes of the lines not yet handed over, and a few before
    std::vector<FileLine> lines;  // offsets into window
    size_t head = 0;              // the first line not yet handed over
    size_t headLine = 0;          // its index in the whole file
    size_t scanFrom = 0;          // where the next line of window begins
    bool end = false;             // every byte up to length is in window
    int ads = 0;                  // ads handed over so far
    int error = 0;                // errno of a failed read
};

// One ad as stored. The views point into the stream's window and hold until the next step.
struct StreamedAd {
    int number = 0;                        // 1 = the first ad of the file
    size_t firstLine = 0;                  // 1-based line number of the record's empty first line
    AdPiece fields;                        // date, time, from and stamp
    std::vector<std::string_view> text;    // the ad's lines, as stored
    std::vector<std::string_view> record;  // every line of the record, the empty one first
    std::vector<std::string_view> ends;    // each record line's CR LF or LF
};

// A run of lines that is no ad record: 1-based line numbers, first to last.
struct DamagedRun {
    size_t first = 0;
    size_t last = 0;
};

enum class StreamStep { kAd, kDamaged, kEnd, kError };

// Starts reading the first length bytes of a file.
void AdStreamStart(AdStream& stream, LockedFile& file, uintmax_t length);
// The next piece of the file: an ad, a damaged run, the end, or a read error (stream.error).
StreamStep AdStreamNext(AdStream& stream, StreamedAd& ad, DamagedRun& damaged);

// The line of the report for a damaged run ("NAME lines 14-18: not an ad record; ...").
std::string DamagedRunReport(const DamagedRun& run, const std::string& prefix);
