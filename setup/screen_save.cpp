// The screen-save file WP40.BSV: page 0 of the video memory (80 x 25 cells, 4,000 bytes)
// behind a 7-byte header, written before anything runs outside the door and read back after.
// Under MULTINODE it lies in the node directory, so that nodes running programs at once never
// restore each other's screens.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/file_replace.h"
#include "platform/terminal/video_memory.h"
#include "setup/console.h"
#include "setup/node_directory.h"
#include "state/door_state.h"

namespace {

constexpr uint8_t kMarker = 0xFD;
constexpr int kHeaderBytes = 7;
constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

void PutWord(std::array<uint8_t, kHeaderBytes>& header, int at, uint16_t value) {
    header[at] = static_cast<uint8_t>(value & 0xFF);
    header[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const std::vector<uint8_t>& bytes, int at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

bool SaveLocalScreen() {
    std::array<uint8_t, kHeaderBytes> header{};
    header[0] = kMarker;
    PutWord(header, 1, door.videoSegment);
    PutWord(header, 3, 0);
    PutWord(header, 5, kScreenBytes);
    std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
    bytes.append(reinterpret_cast<const char*>(VideoMemory()), kScreenBytes);
    return WriteWholeFile(NodeFile(kScreenSaveFile), bytes);
}

bool RestoreLocalScreen() {
    const std::string name = NodeFile(kScreenSaveFile);
    std::vector<uint8_t> bytes;
    {
        std::string read;
        if (!ReadWholeFile(name, read)) return false;
        bytes.assign(read.begin(), read.end());
    }
    std::remove(name.c_str());
    // A file that is not ours, or cut short, leaves the screen as it is.
    if (bytes.size() < kHeaderBytes || bytes[0] != kMarker) return false;
    int offset = GetWord(bytes, 3);
    int length = GetWord(bytes, 5);
    if (offset + length > kVideoBytes || bytes.size() < static_cast<size_t>(kHeaderBytes + length))
        return false;
    std::copy(bytes.begin() + kHeaderBytes, bytes.begin() + kHeaderBytes + length,
              VideoMemory() + offset);
    return true;
}
