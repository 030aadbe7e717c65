// The video memory array and the screen cursor.
#include "platform/video_memory.h"

uint8_t videoMemoryBytes[kVideoBytes];

namespace {
VideoCursor cursor;
}  // namespace

VideoCursor& VideoCursorState() {
    return cursor;
}
