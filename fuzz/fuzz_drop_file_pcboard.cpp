// PCBOARD.SYS of versions 14 and 12: the 128-byte record read into the door state and, when the
// reader accepts it, written back. The write-back changes bytes inside the record only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int kind = data[0] % 3;
    const int minutesLeft = static_cast<int8_t>(data[1]) * 20;
    std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    ResetDoorState();
    try {
        std::string out;
        if (kind == 0) {
            door.dropFileKind = DropFileKind::Pcb14;
            ParsePcbSys14(bytes);
            out = RewritePcbSys14(bytes);
        } else {
            door.dropFileKind = kind == 1 ? DropFileKind::Pcb121 : DropFileKind::Pcb122;
            ParsePcbSys12(bytes);
            out = RewritePcbSys12(bytes, minutesLeft);
        }
        if (out.size() != bytes.size() ||
            out.substr(kPcbRecordSize) != bytes.substr(kPcbRecordSize))
            __builtin_trap();
    } catch (const DropFileDamage&) {
    }
    return 0;
}
