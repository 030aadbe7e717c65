// UTF-8 for the caller's line: the door's CP437 text out as UTF-8, the caller's UTF-8 back to
// CP437 bytes, split characters joined and broken ones dropped.
#include "engine/caller_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the reads in order through one reader; gives the CP437 bytes that came out.
std::string Read(const std::vector<std::string>& reads) {
    // One reader serves all the reads, as it holds the unfinished character from one read to the
    // next.
    Utf8Reader reader;
    std::string out;
    for (const std::string& bytes : reads)
        for (char c : bytes) {
            // A negative result means that this byte completed no character: it is dropped, or it
            // is part of one still open.
            const int byte = Utf8ReaderFeed(reader, static_cast<uint8_t>(c));
            if (byte >= 0) out.push_back(static_cast<char>(byte));
        }
    return out;
}

TEST(CallerCharset, TypedUtf8BecomesCp437) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string cp437;
    };
    // The octal escapes are needed where a letter such as b or c follows, since a hex escape would
    // take it in as another digit. In the overlong case E0 80 AF would decode to a slash if length
    // were not checked; ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one past
    // the end.
    const Case cases[] = {
        {"ASCII and controls pass", {"Ab 1\r\b\x1b[D\x7f"}, "Ab 1\r\b\x1b[D\x7f"},
        {"accents and symbols", {"Caf\xc3\xa9 \xc2\xa3\xc3\x91\xce\xb1"}, "Caf\x82 \x9c\xa5\xe0"},
        {"box drawing", {"\xe2\x95\x94\xe2\x95\x90\xe2\x96\x91"}, "\xc9\xcd\xb0"},
        {"no CP437 form: dropped", {"20 \xe2\x82\xac!\xf0\x9f\x98\x80?"}, "20 !?"},
        {"CP437 control glyphs: dropped", {"\xe2\x99\xaa\xe2\x86\x90\xe2\x8c\x82\xe2\x98\xba"}, ""},
        {"split over two reads", {"caf\xc3", "\xa9", "\xe2\x95", "\x94"}, "caf\x82\xc9"},
        {"broken off by ASCII", {"a\303b\342\225c"}, "abc"},
        {"broken off by a new lead", {"\xc3\xc3\xa9"}, "\x82"},
        {"stray continuation bytes", {"\xa9\x80x"}, "x"},
        {"impossible lead bytes", {"\xc0\xaf\xc1\xbf\xf5\x80\x80\x80\xffy"}, "y"},
        {"overlong forms", {"\xe0\x80\xaf\xf0\x80\x80\xafz"}, "z"},
        {"surrogates and beyond U+10FFFF", {"\xed\xa0\x80\xf4\x90\x80\x80w"}, "w"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.reads), c.cp437) << c.name;
}

TEST(CallerCharset, Cp437GoesOutAsUtf8WithTheLineControlsKept) {
    struct Case {
        std::string cp437;
        std::string utf8;
    };
    // Bytes that steer the line, such as ESC, CR, LF and back-space, go out unchanged, while 01 or
    // 7F goes out as the glyph CP437 shows for it. The NUL case needs an explicit length, since a
    // plain literal would give an empty string.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"\xc9\xcd\xbb\xba\xc8\xbc",
         "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x95\x91\xe2\x95\x9a"
         "\xe2\x95\x9d"},
        {"Caf\x82 \x9c", "Caf\xc3\xa9 \xc2\xa3"},
        {"\x1b[1;33;40m\r\n\b \b\a\t\f", "\x1b[1;33;40m\r\n\b \b\a\t\f"},
        {std::string("\0", 1), std::string("\0", 1)},
        {"\x01\x03\x10\x1a\x7f", "\xe2\x98\xba\xe2\x99\xa5\xe2\x96\xba\xe2\x86\x92\xe2\x8c\x82"},
        {"\xff", "\xc2\xa0"},
    };
    for (const Case& c : cases) {
        // Text already in the string must survive, as the function appends.
        std::string out = "kept:";
        AppendCp437ForUtf8Line(out, c.cp437);
        EXPECT_EQ(out, "kept:" + c.utf8);
    }
}

TEST(CallerCharset, EveryPrintableCp437ByteComesBackThroughTheReader) {
    // Bytes below 32 and 127 are left out because they do not make the round trip: 127, for one,
    // goes out as E2 8C 82, which the reader drops.
    for (int b = 32; b < 256; ++b) {
        if (b == 127) continue;
        std::string utf8;
        AppendCp437ForUtf8Line(utf8, std::string(1, static_cast<char>(b)));
        EXPECT_EQ(Read({utf8}), std::string(1, static_cast<char>(b))) << b;
    }
}

}  // namespace
