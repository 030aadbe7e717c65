// The database read as a stream cuts the same records and damaged runs as the whole-file parser,
// across the reader's window and chunk boundaries; and the exchange form's checks.
#include "ads/ad_stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ads/ad_records.h"
#include "ads/ad_share.h"
#include "ads/ad_web.h"
#include "platform/files/file_replace.h"

namespace {

std::string Heading(const std::string& from) {
    return "DATE: 12-20-2026 TIME: 10:00:00 FROM: " + from;
}

// "A6@1" an ad of six lines from line 1, "-3@7" three lines that are no record, from line 7.
std::string WholeShape(const std::string& bytes) {
    const AdFile file = ParseAdFile(bytes);
    std::string shape;
    for (const AdPiece& p : file.pieces)
        shape += std::string(p.isAd ? "A" : "-") + std::to_string(p.lineCount) + "@" +
                 std::to_string(p.firstLine + 1) + " ";
    return shape;
}

std::string StreamShape(const std::string& bytes) {
    char path[] = "/tmp/tv_ad_stream_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    LockedFile file;
    int error = 0;
    EXPECT_TRUE(FileLockWhole(path, false, nullptr, file, error));
    AdStream stream;
    AdStreamStart(stream, file, bytes.size());
    StreamedAd ad;
    DamagedRun run;
    std::string shape;
    for (StreamStep step; (step = AdStreamNext(stream, ad, run)) != StreamStep::kEnd;) {
        EXPECT_NE(step, StreamStep::kError);
        if (step == StreamStep::kError) break;
        if (step == StreamStep::kAd)
            shape +=
                "A" + std::to_string(ad.record.size()) + "@" + std::to_string(ad.firstLine) + " ";
        else
            shape += "-" + std::to_string(run.last - run.first + 1) + "@" +
                     std::to_string(run.first) + " ";
    }
    FileUnlockWhole(file);
    unlink(path);
    return shape;
}

TEST(AdStreamTest, CutsAsTheWholeFileParserDoes) {
    const std::string ad = Record(Heading("JOHN SMITH"), {"ONE"});
    const std::string cases[] = {
        "",
        ad + Record(Heading("X"), std::vector<std::string>(10, "LINE")),
        Record(Heading("LF"), {"ONE"}, "\n"),
        Record(Heading("X"), std::vector<std::string>(11, "L")) + ad,
        ad + "junk\r\nmore\r\n" + ad,
        ad + ad.substr(0, ad.size() - 2),
        ad.substr(0, 74) + ad,
        Record(Heading("X"), {kRule, Heading("Y"), kRule, "TYPED"}) + ad,
        "no line end at all",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(StreamShape(bytes), WholeShape(bytes));
    }
}

// A few megabytes of records and damage in random order: the window is compacted and refilled
// many times, records and damaged runs straddle every chunk boundary.
TEST(AdStreamTest, ManyChunksOfRandomRecordsAndDamage) {
    std::mt19937 random(41);
    std::string bytes;
    while (bytes.size() < 3 * 1024 * 1024) {
        const int kind = static_cast<int>(random() % 10);
        std::vector<std::string> lines(1 + random() % 10, "FOR SALE " + std::to_string(random()));
        if (kind < 7) {
            bytes += Record(Heading("CALLER " + std::to_string(kind)), lines);
        } else if (kind == 7) {
            bytes += std::string(random() % 5000, 'x') + "\r\n";
        } else if (kind == 8) {
            bytes += Record(Heading("CUT"), lines).substr(0, 80);
        } else {
            bytes += Record(Heading(std::string(3000, 'L')), lines, "\n");
        }
    }
    EXPECT_EQ(StreamShape(bytes), WholeShape(bytes));
}

TEST(AdShareTest, ImportedFromNamesAreSplitOnlyInTheirOwnForm) {
    struct Case {
        const char* from;
        bool imported;
        const char* author;
        const char* board;
    } cases[] = {
        {"JOHN SMITH", false, "JOHN SMITH", ""},
        {"JOHN SMITH (from North Star)", true, "JOHN SMITH", "North Star"},
        {"A (from X) (from Y)", true, "A (from X)", "Y"},
        {" (from Y)", true, "", "Y"},
        {"BOB (SYSOP)", false, "BOB (SYSOP)", ""},
        {"BOB (from )", false, "BOB (from )", ""},
        {"BOB (from A(B))", false, "BOB (from A(B))", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const AdOrigin origin = OriginOf(c.from);
        EXPECT_EQ(origin.imported, c.imported);
        EXPECT_EQ(origin.author, c.author);
        EXPECT_EQ(origin.board, c.board);
    }
}

// A good line, then one fault at a time: each is refused with its reason.
TEST(AdShareTest, ExchangeLinesThatTheDoorCouldNotHaveStoredAreRefused) {
    SharedAd good;
    good.board = "North Star";
    good.author = "JANE DOE";
    good.date = "2026-12-20T14:05:09";
    good.lines = {"@X1FBLUE TENT \u2591", "PRICE 20"};
    good.id = AdId(good);
    SharedAd read;
    std::string why;
    ASSERT_TRUE(ParseSharedLine(SharedJsonLine(good), read, why)) << why;
    EXPECT_EQ(read.lines, good.lines);
    EXPECT_EQ(ImportedRecord(read),
              Record("DATE: 12-20-2026 TIME: 14:05:09 FROM: JANE DOE (from North Star)",
                     {"@X1FBLUE TENT \xb0", "PRICE 20"}));

    auto with = [&](auto change) {
        SharedAd ad = good;
        change(ad);
        ad.id = AdId(ad);
        return SharedJsonLine(ad);
    };
    struct Case {
        std::string line;
        const char* reason;
    } cases[] = {
        {"{\"id\": 1", "not a JSON value"},
        {"[1, 2]", "not a JSON object"},
        {"{\"board\": \"B\"}", "no \"id\" text"},
        {with([](SharedAd& a) { a.lines.clear(); }), "an ad has 1 to 10 lines"},
        {with([](SharedAd& a) { a.lines.assign(11, "L"); }), "an ad has 1 to 10 lines"},
        {with([](SharedAd& a) { a.lines[1] = std::string(71, 'x'); }),
         "line 2 is longer than 70 characters"},
        {with([](SharedAd& a) { a.lines[1] = ""; }), "line 2 is empty"},
        {with([](SharedAd& a) { a.lines[0] = "A\r\nB"; }), "line 1 holds U+000D"},
        {with([](SharedAd& a) { a.lines[0] = "\x1b[2J"; }), "line 1 holds U+001B"},
        {with([](SharedAd& a) { a.lines[0] = "\u20ac 5"; }), "line 1 holds U+20AC"},
        {with([](SharedAd& a) { a.author = std::string(41, 'A'); }),
         "the author is longer than 40 characters"},
        {with([](SharedAd& a) { a.board = "Evil (from Me)"; }), "the board name holds ( or )"},
        {with([](SharedAd& a) { a.board = ""; }), "the board name is empty"},
        {with([](SharedAd& a) { a.date = "12-20-2026 14:05:09"; }), "the date is not of the form"},
        {with([](SharedAd& a) { a.date = "2026-13-20T14:05:09"; }),
         "the date or the lines do not make an ad record"},
        {SharedJsonLine([&] {
             SharedAd a = good;
             a.lines[1] = "PRICE 2";
             return a;
         }()),
         "the id does not match the ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        why.clear();
        EXPECT_FALSE(ParseSharedLine(c.line, read, why));
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
    }
}

TEST(AdWebTest, ColoursAndEscapingOfAnAdsLines) {
    struct Case {
        const char* line;
        const char* html;
    } cases[] = {
        {"<script>&\"'", "<span class=\"f14\">&lt;script&gt;&amp;&quot;&#39;</span>"},
        {"@X1FWHITE ON BLUE@X0CRED",
         "<span class=\"f15 b1\">WHITE ON BLUE</span>"
         "<span class=\"f12\">RED</span>"},
        {"@X4Fx@Xiy@Xnz",
         "<span class=\"f15 b4\">x</span><span class=\"f4 b7\">y</span>"
         "<span class=\"f15 b4\">z</span>"},
        {"@X9Ablink bit@Xbz",
         "<span class=\"f10 b1\">blink bit</span>"
         "<span class=\"f10 b1 k\">z</span>"},
        {"@CLS@ \x07\x1b[2J\xc9\xcd\xbb", "<span class=\"f14\">@CLS@ [2J\u2554\u2550\u2557</span>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string bytes = Record(Heading("X"), {c.line, "NEXT"});
        StreamedAd ad;
        const AdFile file = ParseAdFile(bytes);
        ASSERT_EQ(file.pieces.size(), 1u);
        for (size_t i = 0; i < file.lines.size(); ++i) ad.record.push_back(LineText(file, i));
        const std::string html = HtmlAd(ad, "id");
        EXPECT_NE(html.find("\n" + std::string(c.html) + "\n"), std::string::npos) << html;
        // The colour stays for the next line and is the reader's again at the closing rule.
        EXPECT_NE(html.find("<span class=\"f14\">" + kRule + "</span>\n</pre>"), std::string::npos);
    }
}

}  // namespace
