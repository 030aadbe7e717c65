// The local-key decoder: any byte stream at any timing gives only whole keys, one character or
// code 0 and a scan code, and nothing stays pending once 50 ms have passed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    KeyDecoder decoder;
    int64_t now = 0;
    while (in.remaining_bytes() > 0) {
        now += in.ConsumeIntegralInRange<int>(0, 80);
        KeyDecoderFeed(decoder, in.ConsumeIntegral<uint8_t>(), now);
        if (in.ConsumeBool()) KeyDecoderTick(decoder, now);
        for (std::string key = KeyDecoderNext(decoder); !key.empty(); key = KeyDecoderNext(decoder))
            if (key.size() > 2 || (key.size() == 2 && key[0] != '\0')) __builtin_trap();
    }
    KeyDecoderTick(decoder, now + kKeyEscapeTimeoutMs + 1);
    if (KeyDecoderPending(decoder)) __builtin_trap();
    while (!KeyDecoderNext(decoder).empty()) {
    }
    return 0;
}
