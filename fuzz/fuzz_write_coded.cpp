// WriteCoded with colour codes and macro words, in local mode over the door's two windows, with
// the caller's fields taken from the input too. Macro words that wait (@MORE@, @WAIT@) run on the
// test clock; a visit that ends (time up, keyboard time-out) ends the input. Nothing may be
// written beyond page 0 of the video memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "device/window.h"
#include "engine/output.h"
#include "fuzz/exit_trap.h"
#include "platform/clock.h"
#include "platform/terminal/video_memory.h"
#include "state/door_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ResetDoorState();
    WinReset();
    uint8_t* video = VideoMemory();
    std::memset(video, 0, kVideoBytes);
    ClockUseTestTime(0, in.ConsumeIntegralInRange<int>(0, 86399));
    int error = 0;
    WinDefine(1, 0, 1, 1, 23, 80, error);
    WinAnsiOn(1, error);
    WinDefine(2, 0, 24, 1, 25, 80, error);
    WinAnsiOn(2, error);
    door.currentWindow = 1;
    door.baudRate = 1;
    door.dropFileKind = DropFileKind::Local;
    door.graphicsMode = in.ConsumeIntegralInRange<int>(0, 2);
    door.currentForeground = in.ConsumeIntegralInRange<int>(0, 15);
    door.currentBackground = in.ConsumeIntegralInRange<int>(0, 7);
    door.userName = in.ConsumeRandomLengthString(40);
    door.firstName = in.ConsumeRandomLengthString(20);
    door.boardName = in.ConsumeRandomLengthString(40);
    door.logoffMinute =
        static_cast<Number>(ClockWholeMinutes() + in.ConsumeIntegralInRange<int>(-5, 2000));
    door.timeCheckArmed = "N";
    for (int code = 1; code <= 255; ++code) door.allKeys.push_back(static_cast<char>(code));
    door.allowedKeys = door.allKeys;
    door.keyboardTimeout = 300;
    const std::string text = in.ConsumeRemainingBytesAsString();
    if (setjmp(exitTrap) == 0) {
        exitTrapArmed = true;
        WriteCoded(text);
        DoorPrint(text, 0, 1, 14);
    }
    exitTrapArmed = false;
    for (int at = kVideoPageBytes; at < kVideoBytes; ++at)
        if (video[at] != 0) __builtin_trap();
    ClockUseSystemTime();
    return 0;
}
