// The local keyboard's decoder: terminal byte sequences to the PC's keys.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/local_keyboard.h"

namespace {

std::string Ext(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}

// Feeds bytes at time 0, flushes what is left after the time-out and returns every key.
std::vector<std::string> Decode(const std::string& bytes) {
    KeyDecoder d;
    for (char c : bytes) KeyDecoderFeed(d, static_cast<uint8_t>(c), 0);
    KeyDecoderTick(d, kKeyEscapeTimeoutMs);
    std::vector<std::string> keys;
    for (std::string k = KeyDecoderNext(d); !k.empty(); k = KeyDecoderNext(d)) keys.push_back(k);
    return keys;
}

struct KeyCase {
    const char* bytes;
    std::string key;
};

TEST(KeyDecoder, MapsTerminalSequencesToExtendedKeys) {
    const KeyCase cases[] = {
        // F1-F4: xterm, VT220 and the Linux console forms; with and without modifiers
        {"\x1bOP", Ext(59)},
        {"\x1bOQ", Ext(60)},
        {"\x1bOR", Ext(61)},
        {"\x1bOS", Ext(62)},
        {"\x1b[11~", Ext(59)},
        {"\x1b[12~", Ext(60)},
        {"\x1b[13~", Ext(61)},
        {"\x1b[14~", Ext(62)},
        {"\x1b[[A", Ext(59)},
        {"\x1b[[B", Ext(60)},
        {"\x1b[[C", Ext(61)},
        {"\x1b[[D", Ext(62)},
        {"\x1b[[E", Ext(63)},
        {"\x1b[1;2P", Ext(59)},
        {"\x1b[15;5~", Ext(63)},
        // F5-F12
        {"\x1b[15~", Ext(63)},
        {"\x1b[17~", Ext(64)},
        {"\x1b[18~", Ext(65)},
        {"\x1b[19~", Ext(66)},
        {"\x1b[20~", Ext(67)},
        {"\x1b[21~", Ext(68)},
        {"\x1b[23~", Ext(133)},
        {"\x1b[24~", Ext(134)},
        // cursor and paging keys, normal and application mode
        {"\x1b[A", Ext(72)},
        {"\x1b[B", Ext(80)},
        {"\x1b[C", Ext(77)},
        {"\x1b[D", Ext(75)},
        {"\x1bOA", Ext(72)},
        {"\x1bOD", Ext(75)},
        {"\x1b[1;5C", Ext(77)},
        {"\x1b[H", Ext(71)},
        {"\x1b[F", Ext(79)},
        {"\x1bOH", Ext(71)},
        {"\x1bOF", Ext(79)},
        {"\x1b[1~", Ext(71)},
        {"\x1b[4~", Ext(79)},
        {"\x1b[7~", Ext(71)},
        {"\x1b[8~", Ext(79)},
        {"\x1b[2~", Ext(82)},
        {"\x1b[3~", Ext(83)},
        {"\x1b[5~", Ext(73)},
        {"\x1b[6~", Ext(81)},
        // plain keys
        {"\x7f", "\x08"},
        {"\x08", "\x08"},
        {"\r", "\r"},
        {"\n", "\r"},
        {"a", "a"},
        {"\x1b", "\x1b"},
        {"\xc3\xa9", "\x82"},
        {"\xe2\x95\x94", "\xc9"},
    };
    for (const KeyCase& c : cases) {
        std::vector<std::string> keys = Decode(c.bytes);
        ASSERT_EQ(keys.size(), 1u) << "bytes " << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(keys[0], c.key) << "bytes " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, AltWithEveryLetterByEscapeAndByMetaBit) {
    // The keyboard's letter rows and the scan code of each row's first key.
    const std::pair<const char*, int> rows[] = {
        {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    for (const auto& [letters, first] : rows) {
        for (int i = 0; letters[i]; ++i) {
            for (char c : {letters[i], static_cast<char>(letters[i] - 32)}) {
                std::vector<std::string> want = {Ext(first + i)};
                EXPECT_EQ(Decode(std::string("\x1b") + c), want) << c;
                // Meta bytes that look like a UTF-8 start are Alt once nothing follows.
                EXPECT_EQ(Decode(std::string(1, static_cast<char>(c | 0x80))), want) << c;
            }
        }
    }
}

TEST(KeyDecoder, LoneEscapeWaitsFiftyMilliseconds) {
    KeyDecoder d;
    KeyDecoderFeed(d, 27, 1000);
    KeyDecoderTick(d, 1049);
    EXPECT_TRUE(KeyDecoderPending(d));
    EXPECT_EQ(KeyDecoderNext(d), "");
    KeyDecoderTick(d, 1050);
    EXPECT_FALSE(KeyDecoderPending(d));
    EXPECT_EQ(KeyDecoderNext(d), "\x1b");

    // A key typed after the pause is its own key, not Alt + key.
    KeyDecoderFeed(d, 27, 2000);
    KeyDecoderFeed(d, 'x', 2100);
    EXPECT_EQ(KeyDecoderNext(d), "\x1b");
    EXPECT_EQ(KeyDecoderNext(d), "x");
}

TEST(KeyDecoder, MixedStreamKeepsOrderAndSwallowsUnknownSequences) {
    std::vector<std::string> want = {"a", Ext(72), "\r", "b", "\x1b", "\x1b", "\x1b", "1"};
    // CR LF is one Enter; ESC [ 200 ~ (bracketed paste) has no PC key.
    EXPECT_EQ(Decode("a\x1b[A\r\n\x1b[200~b\x1b\x1b\x1b"
                     "1"),
              want);
}

TEST(LocalKeyboard, InjectedBytesAreDecodedHeadless) {
    KeyboardInject("\x1b[24~x\x1b");
    EXPECT_TRUE(KeyboardHasKey());
    EXPECT_EQ(KeyboardRead(), Ext(134));
    EXPECT_EQ(KeyboardRead(), "x");
    EXPECT_EQ(KeyboardRead(), "\x1b");  // flushed once its 50 ms are over
    EXPECT_FALSE(KeyboardHasKey());
    EXPECT_EQ(KeyboardRead(), "");
}

}  // namespace
