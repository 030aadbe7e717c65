// The video memory array, its turned rows and the screen cursor.
#include "platform/terminal/video_memory.h"

#include <algorithm>

// Holds the screen bytes and undoes a pending row rotation in place, so that later readers find
// rows in screen order.
uint8_t videoMemoryBytes[kVideoBytes];
VideoRotation videoRotation;

void VideoSettle() {
    VideoRotation& r = videoRotation;
    if (r.offset != 0) {
        constexpr int kRowBytes = kScreenColumns * 2;
        uint8_t* first = videoMemoryBytes + r.page * kVideoPageBytes + r.top * kRowBytes;
        uint8_t* last = first + (r.bottom - r.top + 1) * kRowBytes;
        // With offset 2 in a five-row window, stored row 2 becomes the first.
        std::rotate(first, first + r.offset * kRowBytes, last);
    }
    r.offset = 0;
}

namespace {
VideoCursor cursor;
}  // namespace

VideoCursor& VideoCursorState() {
    return cursor;
}
