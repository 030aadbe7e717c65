// The video memory array and the screen cursor.
#include "platform/video_memory.h"

namespace {
uint8_t videoMemory[kVideoBytes];
VideoCursor cursor;
}  // namespace

uint8_t* VideoMemory() {
    return videoMemory;
}

VideoCursor& VideoCursorState() {
    return cursor;
}
