// The window driver with its ANSI interpreter: a window defined from any coordinates (bad ones
// refused or pulled onto the screen), then writes, cursor moves, attributes and clears in any
// order. Nothing may change outside the window's rectangle on its page.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "device/window.h"
#include "platform/terminal/video_memory.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    WinReset();
    uint8_t* video = VideoMemory();
    std::memset(video, kUntouched, kVideoBytes);
    const int handle = in.ConsumeIntegralInRange<int>(0, 3);
    int error = 0;
    WinDefine(handle, in.ConsumeIntegralInRange<int>(-1, 4), in.ConsumeIntegralInRange<int>(-3, 30),
              in.ConsumeIntegralInRange<int>(-3, 90), in.ConsumeIntegralInRange<int>(-3, 30),
              in.ConsumeIntegralInRange<int>(-3, 90), error);
    if (in.ConsumeBool()) WinAnsiOn(handle, error);
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
                WinSetCursor(handle, in.ConsumeIntegralInRange<int>(-5, 300),
                             in.ConsumeIntegralInRange<int>(-5, 300), error);
                break;
            case 1:
                WinSetAttribute(handle, in.ConsumeIntegral<uint8_t>(), error);
                break;
            case 2:
                WinClear(handle, error);
                break;
            default:
                WinWrite(handle, in.ConsumeRandomLengthString(400), error);
                break;
        }
    }
    const WindowRecord* w = WinRecord(handle);
    const bool defined = w != nullptr && w->top != 255;
    for (int at = 0; at < kVideoBytes; ++at) {
        const int page = at / kVideoPageBytes;
        const int cell = at % kVideoPageBytes / 2;
        const int row = cell / kScreenColumns;
        const int col = cell % kScreenColumns;
        const bool inside = defined && page == w->page && row < kScreenRows && row >= w->top &&
                            row <= w->bottom && col >= w->left && col <= w->right;
        if (!inside && video[at] != kUntouched) __builtin_trap();
    }
    return 0;
}
