// The caller's key decoder: escape sequences give no key, DEL is back-space, a lone ESC after
// the pause is the ESC key, and sequences split or left unfinished behave by their timing;
// a Zmodem receiver's headers and cancels give no key.
#include "engine/caller_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A piece of the caller's stream and the time (ms) it arrives.
struct Chunk {
    std::string bytes;
    // The bytes of one chunk share this time, so a pause can only fall between chunks. Times must
    // not go down from one chunk to the next.
    int64_t atMs;
};

// Feeds the chunks, lets the pause pass after the last one, and gives the keys joined.
std::string Decode(const std::vector<Chunk>& chunks) {
    // Each call has its own decoder, so a sequence left unfinished in one case cannot swallow the
    // start of the next.
    CallerKeyDecoder d;
    int64_t last = 0;
    for (const Chunk& chunk : chunks) {
        // Where char is signed, "\xff" would widen to -1; the cast keeps it 255.
        for (char c : chunk.bytes) CallerKeyFeed(d, static_cast<uint8_t>(c), chunk.atMs);
        last = chunk.atMs;
    }
    // A byte still held at the end, such as the ESC of "a\x1b", comes out as a key only once the
    // full pause has gone by. This tick lands exactly on that moment.
    CallerKeyTick(d, last + kCallerEscapeMs);
    EXPECT_FALSE(CallerKeyPending(d));
    std::string keys;
    // An empty string means that no key is left. A NUL key would not end the loop, being a string
    // of length one.
    for (std::string k = CallerKeyNext(d); !k.empty(); k = CallerKeyNext(d)) keys += k;
    return keys;
}

struct StreamCase {
    const char* name;
    std::vector<Chunk> stream;
    // The tables fill this from plain literals, which end at the first NUL, so a NUL key cannot be
    // listed here and has its own test.
    std::string keys;
};

TEST(CallerKeyDecoder, KeyStreams) {
    // The pause runs from the latest byte, not from the ESC: in the split case "D" comes at kPause
    // + 19, only kPause - 1 after the byte at 20, and still completes the sequence begun at 0.
    const int64_t kPause = kCallerEscapeMs;
    // Some escapes are octal because a hex escape takes every hex digit after it: "\x1bD" would be
    // read as one number, while "\033D" is ESC and D.
    const StreamCase cases[] = {
        {"DEL is back-space", {{"ab\177c", 0}}, "ab\bc"},
        {"BS stays back-space", {{"ab\bc", 0}}, "ab\bc"},
        {"cursor keys", {{"a\x1b[D\x1b[A\x1b[B\x1b[Cb", 0}}, "ab"},
        {"parameters and modifiers", {{"\x1b[1;5C\x1b[15;2~\x1b[?1;2cx", 0}}, "x"},
        {"SS3 keys and a modifier", {{"\x1bOP\x1bOD\x1bO5Q\x1bOMy", 0}}, "y"},
        {"editing keys", {{"\x1b[2~\x1b[3~\x1b[1~\x1b[200~z", 0}}, "z"},
        {"Linux console F1", {{"\x1b[[Aq", 0}}, "q"},
        {"ESC and one byte (Alt + key)", {{"\033D\0337e", 0}}, "e"},
        {"ESC with an intermediate", {{"\x1b(Br", 0}}, "r"},
        {"lone ESC after the pause", {{"\x1b", 0}, {"D", kPause}}, "\033D"},
        {"lone ESC at the end", {{"a\x1b", 0}}, "a\x1b"},
        {"ESC ESC: the first is alone", {{"\x1b\x1b[D", 0}}, "\x1b"},
        {"ESC before Enter", {{"\x1b\r", 0}}, "\x1b\r"},
        {"split across two reads", {{"\x1b", 0}, {"[", 10}, {"1;5", 20}, {"D", kPause + 19}}, ""},
        {"unfinished, then letters after the pause", {{"\x1b[1;", 0}, {"abc", kPause}}, "abc"},
        {"unfinished SS3, then letters", {{"\x1bO", 0}, {"Hi", kPause}}, "Hi"},
        {"letters right after an unfinished one end it", {{"\x1b[1", 0}, {"abc", 5}}, "bc"},
        {"Enter breaks a sequence off and counts", {{"\x1b[1\r", 0}}, "\r"},
        {"a high byte breaks a sequence off and counts", {{"\x1b[\x82", 0}}, "\x82"},
        {"CP437 and control bytes pass", {{"\x82\x01\t\x0a\xff", 0}}, "\x82\x01\t\x0a\xff"},
    };
    for (const StreamCase& c : cases) EXPECT_EQ(Decode(c.stream), c.keys) << c.name;
}

// What a Zmodem receiver sends is no key (of a cancel, only its first CAN); stars and a Ctrl-X
// typed by the caller are keys.
TEST(CallerKeyDecoder, ZmodemHeadersAndCancelsGiveNoKey) {
    const int64_t kPause = kCallerEscapeMs;
    // The literal is broken after \x18 so that the B and the digits behind it are not read as part
    // of the hex escape.
    const std::string zfin =
        "**\x18"
        "B0800000000022d\r\x8a";
    const std::string zrinit =
        "**\x18"
        "B0100000023be50\r\x8a\x11";
    // In the binary headers, 'A' is followed by a type, four data bytes and a two-byte CRC, with
    // \x18h counting as one byte; 'C' has a four-byte CRC. A length wrong by one would lose the
    // "z" or let a header byte through as a key.
    const StreamCase cases[] = {
        {"ZFIN repeated, then a key", {{zfin + zfin + "q", 0}}, "q"},
        {"ZRINIT with its XON", {{"a" + zrinit + "b", 0}}, "ab"},
        {"a hex header with LF",
         {{"**\x18"
           "B0800000000022d\r\nd",
           0}},
         "d"},
        {"one star before a header",
         {{"*\x18"
           "B0800000000022d\r\x8a"
           "d",
           0}},
         "d"},
        {"a header split across reads",
         {{"**", 0},
          {"\x18"
           "B08000",
           100},
          {"00000022d\r\x8a", 200}},
         ""},
        {"a binary header, escapes inside",
         {{"*\x18"
           "A\x0a\x18"
           "h\x01\x01\x01\x12\x34z",
           0}},
         "z"},
        {"a binary header with CRC-32",
         {{"*\x18"
           "C\x0a\x01\x01\x01\x01\x01\x02\x03\x04z",
           0}},
         "z"},
        {"a cancel: one Ctrl-X, no more CANs, no back-spaces",
         {{"\x18\x18\x18\x18\x18\x08\x08\x08"
           "d\x08",
           0}},
         "\x18"
         "d\x08"},
        {"an unfinished header is dropped",
         {{"**\x18"
           "B08",
           0},
          {"d", kPause}},
         "d"},
        {"a typed star", {{"*", 0}, {"a", kPause}}, "*a"},
        {"stars in text", {{"a*b**c***", 0}}, "a*b**c***"},
        {"a single Ctrl-X is a key",
         {{"\x18", 0}, {"a", kPause}},
         "\x18"
         "a"},
        {"Ctrl-X then a letter", {{"\x18q", 0}}, "\x18q"},
        {"star, CAN and no header kind", {{"*\x18x", 0}}, "x"},
    };
    for (const StreamCase& c : cases) EXPECT_EQ(Decode(c.stream), c.keys) << c.name;
}

TEST(CallerKeyDecoder, HoldsAnEscapeOnlyUntilThePauseIsOver) {
    CallerKeyDecoder d;
    CallerKeyFeed(d, 27, 1000);
    CallerKeyTick(d, 1000 + kCallerEscapeMs - 1);
    EXPECT_TRUE(CallerKeyPending(d));
    EXPECT_EQ(CallerKeyNext(d), "");
    // The flush time is absolute, on the same clock as the feed: 1000 plus the pause. The tick one
    // millisecond earlier has not moved it.
    EXPECT_EQ(CallerKeyFlushAt(d), 1000 + kCallerEscapeMs);
    CallerKeyTick(d, 1000 + kCallerEscapeMs);
    EXPECT_FALSE(CallerKeyPending(d));
    EXPECT_EQ(CallerKeyNext(d), "\x1b");
}

TEST(CallerKeyDecoder, ANulFromTheCallerIsAKey) {
    CallerKeyDecoder d;
    CallerKeyFeed(d, 0, 0);
    // The length is given because std::string("\0") would be empty, which is the answer for no
    // key.
    EXPECT_EQ(CallerKeyNext(d), std::string(1, '\0'));
}

}  // namespace
