// The stream's window: lines are cut as bytes arrive, a record is looked for at the first line
// not yet handed over once 17 lines after it (the longest record and the line after it) or the
// end of the file are in, and the bytes before it are dropped once they fill half the window.
#include "ads/ad_stream.h"

namespace {

constexpr size_t kChunk = 1 << 16;
constexpr size_t kLookahead = 17;

// Cuts the complete lines of window from scanFrom on; at the end, the last unended one too.
void CutNewLines(AdStream& s) {
    for (;;) {
        const size_t lf = s.window.find('\n', s.scanFrom);
        if (lf == std::string::npos) break;
        FileLine line;
        line.start = s.scanFrom;
        line.end = lf + 1;
        line.contentEnd = lf > s.scanFrom && s.window[lf - 1] == '\r' ? lf - 1 : lf;
        s.lines.push_back(line);
        s.scanFrom = lf + 1;
    }
    if (s.end && s.scanFrom < s.window.size()) {
        FileLine line;
        line.start = s.scanFrom;
        line.contentEnd = line.end = s.window.size();
        s.lines.push_back(line);
        s.scanFrom = s.window.size();
    }
}

// Drops the lines before head and their bytes.
void Compact(AdStream& s) {
    if (s.head == 0) return;
    const size_t cut = s.head < s.lines.size() ? s.lines[s.head].start : s.scanFrom;
    if (cut < kChunk || cut < s.window.size() / 2) return;
    s.window.erase(0, cut);
    s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(s.head));
    for (FileLine& line : s.lines) {
        line.start -= cut;
        line.contentEnd -= cut;
        line.end -= cut;
    }
    s.scanFrom -= cut;
    s.head = 0;
}

// Reads until the lookahead after head is in the window or the file has ended.
bool Fill(AdStream& s) {
    Compact(s);
    char buffer[kChunk];
    while (!s.end && s.lines.size() - s.head < kLookahead) {
        size_t got = 0;
        const uintmax_t left = s.length - s.readAt;
        const size_t want = left < kChunk ? static_cast<size_t>(left) : kChunk;
        if (want > 0 && !FileReadAt(*s.file, s.readAt, buffer, want, got, s.error)) return false;
        s.window.append(buffer, got);
        s.readAt += got;
        if (got == 0) s.end = true;
        CutNewLines(s);
    }
    return true;
}

std::string_view Text(const AdStream& s, size_t i) {
    const FileLine& line = s.lines[i];
    return std::string_view(s.window).substr(line.start, line.contentEnd - line.start);
}

}  // namespace

void AdStreamStart(AdStream& stream, LockedFile& file, uintmax_t length) {
    stream = AdStream();
    stream.file = &file;
    stream.length = length;
}

StreamStep AdStreamNext(AdStream& s, StreamedAd& ad, DamagedRun& damaged) {
    if (!Fill(s)) return StreamStep::kError;
    if (s.head >= s.lines.size()) return StreamStep::kEnd;
    AdPiece piece;
    if (const size_t n = AdRecordIn(s.window, s.lines, s.head, piece); n > 0) {
        ad.number = ++s.ads;
        ad.firstLine = s.headLine + 1;
        ad.fields = piece;
        ad.record.clear();
        ad.ends.clear();
        for (size_t i = s.head; i < s.head + n; ++i) {
            ad.record.push_back(Text(s, i));
            const FileLine& line = s.lines[i];
            ad.ends.push_back(
                std::string_view(s.window).substr(line.contentEnd, line.end - line.contentEnd));
        }
        ad.text.assign(ad.record.begin() + 4, ad.record.end() - 1);
        s.head += n;
        s.headLine += n;
        return StreamStep::kAd;
    }
    damaged.first = s.headLine + 1;
    do {
        ++s.head;
        ++s.headLine;
        if (!Fill(s)) return StreamStep::kError;
    } while (s.head < s.lines.size() && AdRecordIn(s.window, s.lines, s.head, piece) == 0);
    damaged.last = s.headLine;
    return StreamStep::kDamaged;
}

std::string DamagedRunReport(const DamagedRun& run, const std::string& prefix) {
    return prefix +
           (run.first == run.last
                ? " line " + std::to_string(run.first)
                : " lines " + std::to_string(run.first) + "-" + std::to_string(run.last)) +
           ": not an ad record; kept as it stands\n";
}
