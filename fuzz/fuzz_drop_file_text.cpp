// The text drop files (DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF): read into the door state and, when
// the reader accepts the file, written back from it. A damaged file must be refused with
// DropFileDamage, never crash; a file the reader accepted must be rewritten in its own shape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

namespace {

size_t LineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int kind = data[0] % 3;
    const int minutesLeft = static_cast<int8_t>(data[1]) * 20;
    std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    ResetDoorState();
    try {
        switch (kind) {
            case 0: {
                door.dropFileKind = "DOORSYS";
                ParseDoorSys(bytes);
                std::string out = RewriteDoorSys(bytes, minutesLeft);
                if (LineCount(out) != 31) __builtin_trap();
                break;
            }
            case 1:
                door.dropFileKind = "WILDCAT";
                ParseCallInfo(bytes);
                if (LineCount(RewriteCallInfo(bytes, minutesLeft)) < 28) __builtin_trap();
                break;
            default: {
                door.dropFileKind = "RBBS";
                ParseDorInfo(bytes);
                std::string out = RewriteDorInfo(bytes, minutesLeft);
                if (LineCount(out) != 12) __builtin_trap();
                break;
            }
        }
    } catch (const DropFileDamage&) {
    }
    return 0;
}
