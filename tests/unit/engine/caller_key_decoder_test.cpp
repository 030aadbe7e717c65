// The caller's key decoder: escape sequences give no key, DEL is back-space, a lone ESC after
// the pause is the ESC key, and sequences split or left unfinished behave by their timing.
#include "engine/caller_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A piece of the caller's stream and the time (ms) it arrives.
struct Chunk {
    std::string bytes;
    int64_t atMs;
};

// Feeds the chunks, lets the pause pass after the last one, and gives the keys joined.
std::string Decode(const std::vector<Chunk>& chunks) {
    CallerKeyDecoder d;
    int64_t last = 0;
    for (const Chunk& chunk : chunks) {
        for (char c : chunk.bytes) CallerKeyFeed(d, static_cast<uint8_t>(c), chunk.atMs);
        last = chunk.atMs;
    }
    CallerKeyTick(d, last + kCallerEscapeMs);
    EXPECT_FALSE(CallerKeyPending(d));
    std::string keys;
    for (std::string k = CallerKeyNext(d); !k.empty(); k = CallerKeyNext(d)) keys += k;
    return keys;
}

struct StreamCase {
    const char* name;
    std::vector<Chunk> stream;
    std::string keys;
};

TEST(CallerKeyDecoder, KeyStreams) {
    const int64_t kPause = kCallerEscapeMs;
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

TEST(CallerKeyDecoder, HoldsAnEscapeOnlyUntilThePauseIsOver) {
    CallerKeyDecoder d;
    CallerKeyFeed(d, 27, 1000);
    CallerKeyTick(d, 1000 + kCallerEscapeMs - 1);
    EXPECT_TRUE(CallerKeyPending(d));
    EXPECT_EQ(CallerKeyNext(d), "");
    EXPECT_EQ(CallerKeyFlushAt(d), 1000 + kCallerEscapeMs);
    CallerKeyTick(d, 1000 + kCallerEscapeMs);
    EXPECT_FALSE(CallerKeyPending(d));
    EXPECT_EQ(CallerKeyNext(d), "\x1b");
}

TEST(CallerKeyDecoder, ANulFromTheCallerIsAKey) {
    CallerKeyDecoder d;
    CallerKeyFeed(d, 0, 0);
    EXPECT_EQ(CallerKeyNext(d), std::string(1, '\0'));
}

}  // namespace
