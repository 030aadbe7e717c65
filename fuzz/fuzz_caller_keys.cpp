// The caller's side of the line: any bytes at any timing, read as UTF-8 or as CP437, give only
// one-character keys, never DEL, nothing pending once the pause has passed, and a stream without
// ESC, DEL and CAN (a Zmodem header and a cancel hold one) comes through unchanged. CP437 text
// sent as UTF-8 and read back is the same text, less the glyphs of control codes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/caller_charset.h"
#include "engine/caller_key_decoder.h"

namespace {

// The stream through the reader (UTF-8 lines only) and the key decoder, in reads of random
// size at random times.
void CheckKeys(FuzzedDataProvider& in) {
    const bool utf8 = in.ConsumeBool();
    Utf8Reader reader;
    CallerKeyDecoder decoder;
    int64_t now = 0;
    std::string fed, keys;
    while (in.remaining_bytes() > 0) {
        now += in.ConsumeIntegralInRange<int>(0, 2 * kCallerEscapeMs);
        for (const char c : in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, 8))) {
            int byte = static_cast<uint8_t>(c);
            if (utf8) byte = Utf8ReaderFeed(reader, static_cast<uint8_t>(byte));
            if (byte < 0) continue;
            if (byte < 0x80 && byte != static_cast<uint8_t>(c)) __builtin_trap();  // ASCII as is
            fed.push_back(static_cast<char>(byte));
            CallerKeyFeed(decoder, static_cast<uint8_t>(byte), now);
        }
        if (in.ConsumeBool()) CallerKeyTick(decoder, now);
        for (std::string key = CallerKeyNext(decoder); !key.empty(); key = CallerKeyNext(decoder)) {
            if (key.size() != 1 || key[0] == '\x7f') __builtin_trap();
            keys += key;
        }
    }
    CallerKeyTick(decoder, now + kCallerEscapeMs);
    if (CallerKeyPending(decoder)) __builtin_trap();
    for (std::string key = CallerKeyNext(decoder); !key.empty(); key = CallerKeyNext(decoder))
        keys += key;
    if (keys.size() > fed.size()) __builtin_trap();
    if (fed.find_first_of("\x1b\x7f\x18") == std::string::npos && keys != fed) __builtin_trap();
}

// CP437 text to UTF-8 and back through one reader.
void CheckRoundTrip(const std::string& cp437) {
    std::string utf8;
    AppendCp437ForUtf8Line(utf8, cp437);
    Utf8Reader reader;
    std::string back;
    for (const char c : utf8) {
        const int byte = Utf8ReaderFeed(reader, static_cast<uint8_t>(c));
        if (byte >= 0) back.push_back(static_cast<char>(byte));
    }
    // The controls a terminal acts on go as they are; the glyphs of the others are no keys.
    constexpr std::string_view kLineControls("\0\a\b\t\n\f\r\x1b", 8);
    std::string expected;
    for (const char c : cp437) {
        const auto b = static_cast<uint8_t>(c);
        if ((b >= 32 && b != 127) || kLineControls.find(c) != std::string_view::npos)
            expected.push_back(c);
    }
    if (back != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckRoundTrip(std::string(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider in(data, size);
    CheckKeys(in);
    return 0;
}
