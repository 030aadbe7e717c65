// list, show, delete, expire and strip. A change is built piece by piece from the old bytes:
// what it does not touch is copied as it was, line ends included.
#include "ads/ad_commands.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal/cp437.h"
#include "state/coded_text.h"

namespace {

// The ads of the file, in order: ads[n - 1] is ad n.
std::vector<const AdPiece*> Ads(const AdFile& file) {
    // The pointers lead into file.pieces, so they hold only while that AdFile lives and its pieces
    // stay unchanged.
    std::vector<const AdPiece*> ads;
    for (const AdPiece& piece : file.pieces)
        if (piece.isAd) ads.push_back(&piece);
    return ads;
}

std::string NoSuchAd(int number, size_t count) {
    return "there is no ad " + std::to_string(number) + " (the file holds " +
           std::to_string(count) + (count == 1 ? " ad)" : " ads)");
}

// "ad 2 (12-20-2026 10:00:00 JOHN SMITH)"
std::string Named(int number, const AdPiece& ad) {
    // ParseHeading has let only digits, "-" and ":" into date and time; the name may hold any
    // byte, so it alone goes through TerminalText.
    return "ad " + std::to_string(number) + " (" + ad.date + " " + ad.time + " " +
           TerminalText(ad.from) + ")";
}

// Keeps the pieces for which keep(piece, its ad number or 0) is true; reports the others as
// "deleted ad 2 (...)" or, in a dry run, "would delete ad 2 (...)".
template <typename Keep>
CommandOutcome Remove(const AdFile& file, bool dryRun, const char* verb, Keep keep) {
    // The new file is built in bytes even in a dry run and thrown away at the end when nothing
    // changed.
    CommandOutcome outcome;
    int number = 0;
    for (const AdPiece& piece : file.pieces) {
        // The count goes on over removed ads too, so numbers mean the file as it was read:
        // removing 1 and 2 takes the first two ads, with no shift in between.
        const int n = piece.isAd ? ++number : 0;
        // A piece that is no ad is kept before keep is asked, so keep sees ads only and n is at
        // least 1 there.
        if (!piece.isAd || keep(piece, n)) {
            outcome.bytes += PieceBytes(file, piece);
            continue;
        }
        // The past tense is the verb plus "d", so a verb passed in must end in "e", as "delete"
        // and "expire" do.
        outcome.out += (dryRun ? std::string("would ") + verb : verb + std::string("d")) + " " +
                       Named(n, piece) + "\n";
        outcome.changed = !dryRun;
    }
    // After the last ad is removed, bytes can be empty with changed true. A caller must therefore
    // go by changed, not by whether bytes is empty.
    if (!outcome.changed) outcome.bytes.clear();
    return outcome;
}

// Checks that every number names an ad.
bool CheckNumbers(const std::vector<int>& numbers, size_t count, std::string& error) {
    // Stops at the first bad number and names it in error. An empty list passes, which StripAds
    // relies on for "all ads"; n < 1 is tested first, so the cast never sees a negative number.
    for (int n : numbers)
        if (n < 1 || static_cast<size_t>(n) > count) {
            error = NoSuchAd(n, count);
            return false;
        }
    return true;
}

std::string Quoted(std::string_view text) {
    return "\"" + TerminalText(text) + "\"";
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string out;
    for (char c : text) {
        // char may be signed; without the cast, CP437 codes from 128 up would be negative and pass
        // for control characters.
        const unsigned char code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) {
            // Adding 64 gives the usual caret letter: 27 (escape) becomes "^[" and 0 becomes "^@".
            // 127 has no such partner and becomes "^?".
            out += '^';
            out += static_cast<char>(code == 127 ? '?' : code + 64);
        } else {
            AppendCp437AsUtf8(out, code);
        }
    }
    return out;
}

std::string StripCodes(std::string_view line) {
    std::string kept;
    for (CodedWalk walk{line}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (piece.kind == CodedKind::Text) kept += piece.text;
    }
    // The parser ends a record's text at an empty line, so a line that held nothing but codes must
    // leave one blank behind.
    return kept.empty() ? " " : kept;
}

std::string DamagedReport(const AdFile& file, const std::string& prefix) {
    std::string report;
    for (const AdPiece& piece : file.pieces) {
        if (piece.isAd) continue;
        const size_t first = piece.firstLine + 1, last = piece.firstLine + piece.lineCount;
        report += prefix +
                  (first == last ? " line " + std::to_string(first)
                                 : " lines " + std::to_string(first) + "-" + std::to_string(last)) +
                  ": not an ad record; kept as it stands\n";
    }
    return report;
}

std::string ListLine(int number, const AdPiece& ad, std::string_view firstLine) {
    std::string from = ad.from;
    // The padding is done on the CP437 bytes, one per character; after TerminalText a letter may
    // take several bytes and the columns would drift. A name over 25 characters is not cut.
    if (from.size() < 25) from.resize(25, ' ');
    char head[32];
    std::snprintf(head, sizeof head, "%4d  ", number);
    return head + ad.date + " " + ad.time + "  " + TerminalText(from) + "  " +
           TerminalText(firstLine) + "\n";
}

CommandOutcome ListAds(const AdFile& file) {
    CommandOutcome outcome;
    int number = 0;
    for (const AdPiece* ad : Ads(file))
        outcome.out += ListLine(++number, *ad, LineText(file, AdTextFirst(*ad)));
    return outcome;
}

CommandOutcome ShowAd(const AdFile& file, int number) {
    CommandOutcome outcome;
    const std::vector<const AdPiece*> ads = Ads(file);
    // Once this check has passed, ads[number - 1] is in range.
    if (!CheckNumbers({number}, ads.size(), outcome.error)) return outcome;
    const AdPiece& ad = *ads[number - 1];
    // From the opening rule to the closing one: the empty line before it only separates.
    for (size_t i = ad.firstLine + 1; i < ad.firstLine + ad.lineCount; ++i)
        outcome.out += TerminalText(LineText(file, i)) + "\n";
    return outcome;
}

CommandOutcome DeleteAds(const AdFile& file, const std::vector<int>& numbers, bool dryRun) {
    CommandOutcome outcome;
    // All numbers are checked before anything is removed, so one bad number fails the whole
    // command. A number given twice deletes its ad once.
    if (!CheckNumbers(numbers, Ads(file).size(), outcome.error)) return outcome;
    return Remove(file, dryRun, "delete", [&](const AdPiece&, int n) {
        return std::find(numbers.begin(), numbers.end(), n) == numbers.end();
    });
}

CommandOutcome ExpireAds(const AdFile& file, int days, int64_t now, bool dryRun) {
    // The cast comes before the multiplication because 30000 days are already 2592000000 seconds,
    // too many for a 32-bit int.
    const int64_t oldest = now - static_cast<int64_t>(days) * 86400;
    // With days 7 the limit is now - 604800; an ad stored exactly at that second is kept, one a
    // second older goes.
    CommandOutcome outcome =
        Remove(file, dryRun, "expire", [&](const AdPiece& ad, int) { return ad.stamp >= oldest; });
    if (outcome.out.empty())
        outcome.out =
            "no ad is older than " + std::to_string(days) + (days == 1 ? " day\n" : " days\n");
    return outcome;
}

CommandOutcome StripAds(const AdFile& file, const std::vector<int>& numbers, bool dryRun) {
    CommandOutcome outcome;
    // An empty list passes here and then chooses every ad below.
    if (!CheckNumbers(numbers, Ads(file).size(), outcome.error)) return outcome;
    const char* verb = dryRun ? "would strip" : "stripped";
    int number = 0;
    for (const AdPiece& piece : file.pieces) {
        const int n = piece.isAd ? ++number : 0;
        const bool chosen =
            piece.isAd &&
            (numbers.empty() || std::find(numbers.begin(), numbers.end(), n) != numbers.end());
        if (!chosen) {
            outcome.bytes += PieceBytes(file, piece);
            continue;
        }
        const size_t first = AdTextFirst(piece), count = AdTextCount(piece);
        // Everything from the empty line to the second rule is copied in one run, up to the byte
        // where the text begins.
        const size_t textStart = file.lines[first].start;
        outcome.bytes += std::string_view(file.bytes)
                             .substr(file.lines[piece.firstLine].start,
                                     textStart - file.lines[piece.firstLine].start);
        // Counts for this ad alone, while outcome.changed stays set once any ad has changed.
        bool any = false;
        for (size_t i = first; i < first + count; ++i) {
            const FileLine& line = file.lines[i];
            const std::string_view old = LineText(file, i);
            const std::string stripped = StripCodes(old);
            // Only the text is replaced; the line's own end, CR LF or LF, is copied behind it from
            // the old bytes.
            outcome.bytes += stripped;
            outcome.bytes +=
                std::string_view(file.bytes).substr(line.contentEnd, line.end - line.contentEnd);
            if (stripped == old) continue;
            any = true;
            // The line number counts within the ad's text from 1, not within the file.
            outcome.out += std::string(verb) + " ad " + std::to_string(n) + " line " +
                           std::to_string(i - first + 1) + ": " + Quoted(old) + " -> " +
                           Quoted(stripped) + "\n";
        }
        if (any) outcome.changed = !dryRun;
        // An ad asked for by number gets an answer even when it has no codes; when all ads are
        // chosen, those are passed over silently.
        if (!any && !numbers.empty())
            outcome.out += "ad " + std::to_string(n) + ": nothing to strip\n";
        const FileLine& closing = file.lines[first + count];
        outcome.bytes +=
            std::string_view(file.bytes).substr(closing.start, closing.end - closing.start);
    }
    // Reached with empty output only when no numbers were given, since each numbered ad has
    // printed something.
    if (outcome.out.empty()) outcome.out = "nothing to strip\n";
    if (!outcome.changed) outcome.bytes.clear();
    return outcome;
}
