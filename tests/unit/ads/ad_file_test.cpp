// The record parser of tolvanes-ads: which lines are ads and which are kept as no record, the
// ads' fields, and the stripping of codes.
#include "ads/ad_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_commands.h"
#include "ads/ad_records.h"

namespace {

const std::string kHeading = "DATE: 12-20-2026 TIME: 10:00:00 FROM: JOHN SMITH";

// "A6" an ad of six lines, "-3" three lines that are no record.
std::string Shape(const AdFile& file) {
    std::string shape;
    for (const AdPiece& piece : file.pieces)
        shape += (shape.empty() ? "" : " ") + std::string(piece.isAd ? "A" : "-") +
                 std::to_string(piece.lineCount);
    return shape;
}

TEST(AdFileTest, RecordsAndTheLinesBetweenThem) {
    const std::string ad = Record(kHeading, {"ONE"});
    const std::string ten = Record(kHeading, std::vector<std::string>(10, "LINE"));
    struct Case {
        const char* name;
        std::string bytes;
        const char* shape;
    } cases[] = {
        {"empty file", "", ""},
        {"two ads", ad + ten, "A6 A15"},
        {"LF line ends", Record(kHeading, {"ONE"}, "\n"), "A6"},
        {"eleven text lines", Record(kHeading, std::vector<std::string>(11, "L")), "-16"},
        {"no text", Record(kHeading, {}), "-5"},
        {"empty text line", Record(kHeading, {"A", "", "B"}), "-8"},
        {"month 13", Record("DATE: 13-20-2026 TIME: 10:00:00 FROM: X", {"A"}), "-6"},
        {"short heading", Record("DATE: 12-20-2026 TIME: 10:00:00 FROM:", {"A"}), "-6"},
        {"no closing line end", ad + ad.substr(0, ad.size() - 2), "A6 -6"},
        {"garbage between ads", ad + "junk\r\nmore\r\n" + ad, "A6 -2 A6"},
        {"record cut after its rule", ad.substr(0, 74) + ad, "-2 A6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdFile file = ParseAdFile(c.bytes);
        EXPECT_EQ(Shape(file), c.shape);
        std::string joined;
        for (const AdPiece& piece : file.pieces) joined += PieceBytes(file, piece);
        EXPECT_EQ(joined, c.bytes);  // every byte belongs to exactly one piece
    }
}

// Every line a caller can type that looks like a rule or a heading, as the first, a middle, the
// last or every line of an ad's text: the ad is one record with its number, and deleting,
// expiring or stripping it takes all of it and leaves its neighbours byte for byte.
TEST(AdFileTest, TextThatLooksLikeARuleOrAHeadingStaysInItsAd) {
    const std::string rule(70, '='), shortRule(69, '=');
    const std::string typed[] = {rule,
                                 shortRule,
                                 rule.substr(0, 35) + " " + rule.substr(0, 34),
                                 kHeading,
                                 "DATE: 12-20-2026 TIME: 10:00:00 FROM: ",
                                 "DATE: 01-01-1990 TIME: 00:00:00 FROM: @X4FSYSOP@X07"};
    std::vector<std::vector<std::string>> texts;
    for (const std::string& line : typed) {
        texts.push_back({line});
        texts.push_back({line, "FOR SALE"});
        texts.push_back({"FOR SALE", line, "CALL ME"});
        texts.push_back({"FOR SALE", line});
        texts.push_back(std::vector<std::string>(10, line));
        texts.push_back(
            {"FOR SALE", "CALL ME", "AFTER SIX", "ASK FOR BOB", "5", "6", "7", "8", "9", line});
    }
    texts.push_back({rule, kHeading, rule, "A WHOLE RECORD TYPED INTO AN AD", rule});
    const std::string before = Record("DATE: 01-02-2026 TIME: 09:00:00 FROM: FIRST", {"OLD AD"});
    const std::string after = Record("DATE: 12-21-2026 TIME: 11:00:00 FROM: LAST", {"NEW AD"});
    const int64_t now = CalendarSeconds(2026, 12, 21, 12, 0, 0);
    for (const std::vector<std::string>& text : texts) {
        const std::string crafted = Record("DATE: 06-01-2026 TIME: 10:00:00 FROM: CALLER", text);
        SCOPED_TRACE(crafted);
        const std::string lines = std::to_string(text.size() + 5);
        for (const std::string& bytes : {crafted, before + crafted, before + crafted + after}) {
            const AdFile file = ParseAdFile(bytes);
            const std::string shape = std::string(bytes == crafted ? "" : "A6 ") + "A" + lines +
                                      (bytes.size() > before.size() + crafted.size() ? " A6" : "");
            EXPECT_EQ(Shape(file), shape);
            EXPECT_EQ(DamagedReport(file, "x"), "");
        }
        const AdFile three = ParseAdFile(before + crafted + after);
        EXPECT_EQ(DeleteAds(three, {2}, false).bytes, before + after);
        EXPECT_EQ(DeleteAds(three, {1, 3}, false).bytes, crafted);
        // Older than 100 days: the first two ads.
        EXPECT_EQ(ExpireAds(three, 100, now, false).bytes, after);
        const CommandOutcome stripped = StripAds(ParseAdFile(crafted + after), {}, false);
        const std::string kept = stripped.changed ? stripped.bytes : crafted + after;
        EXPECT_EQ(Shape(ParseAdFile(kept)), "A" + lines + " A6");
    }
}

TEST(AdFileTest, FieldsOfAnAd) {
    const AdFile file = ParseAdFile(Record("DATE: 02-29-2028 TIME: 23:59:58 FROM: MARY", {"X"}));
    ASSERT_EQ(file.pieces.size(), 1u);
    const AdPiece& ad = file.pieces[0];
    EXPECT_EQ(ad.date, "02-29-2028");
    EXPECT_EQ(ad.time, "23:59:58");
    EXPECT_EQ(ad.from, "MARY");
    EXPECT_EQ(ad.stamp, 1835481598);  // 2028-02-29 23:59:58 counted as if in UTC
    EXPECT_EQ(CalendarSeconds(1970, 1, 1, 0, 0, 0), 0);
}

TEST(AdFileTest, StripKeepsWhatTheDoorShowsAsText) {
    const std::pair<const char*, const char*> cases[] = {
        {"@CLS@@BEEP@@BEEP@ BUY NOW @USER@", " BUY NOW "},
        {"@X1FBLUE@Xb BLINK@Xn", "BLUE BLINK"},
        {"PRICE @@ 20", "PRICE  20"},
        {"MAIL joe@example.com", "MAIL joexample.com"},  // a lone at-sign takes the next character
        {"A@X", "A"},
        {"@CLS@", " "},  // an emptied line keeps the record's shape
        {"PLAIN TEXT", "PLAIN TEXT"},
    };
    for (const auto& [line, stripped] : cases) EXPECT_EQ(StripCodes(line), stripped) << line;
}

TEST(AdFileTest, TerminalTextShowsControlCharacters) {
    EXPECT_EQ(TerminalText("\x1b[2J\x7f\xb0"), "^[[2J^?\u2591");
}

}  // namespace
