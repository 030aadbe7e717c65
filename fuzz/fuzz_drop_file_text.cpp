// The text drop files (DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF, CHAIN.TXT, DOORFILE.SR, SFDOORS.DAT,
// TRIBBS.SYS) and EXITINFO.BBS with the DORINFO1.DEF beside it: read into the door state and,
// when the reader accepts the file and the board reads it back, written back from it. A damaged
// file must be refused with DropFileDamage, never crash; a file the reader accepted must be
// rewritten in its own shape, DOOR.SYS and CALLINFO.BBS with every byte after the lines they
// rewrite as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

namespace {

size_t LineCount(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The rewrite of a text format: `lines` rewritten lines, then the old file's rest unchanged.
void CheckRewrite(std::string_view old, const std::string& out, int lines) {
    std::string_view rest = BytesAfterLine(old, lines);
    if (out.size() < rest.size() || std::string_view(out).substr(out.size() - rest.size()) != rest)
        __builtin_trap();
    if (LineCount(std::string_view(out).substr(0, out.size() - rest.size())) !=
        static_cast<size_t>(lines))
        __builtin_trap();
}

// The EXITINFO.BBS rewrite changes the two words it reads, nothing else.
void CheckExitInfoRewrite(std::string_view old, const std::string& out) {
    if (out.size() != old.size()) __builtin_trap();
    for (size_t i = 0; i < old.size(); ++i) {
        const bool field = (i >= kExitInfoSecurity && i < kExitInfoSecurity + 2) ||
                           (i >= kExitInfoTimeLimit && i < kExitInfoTimeLimit + 2);
        if (!field && out[i] != old[i]) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int kind = data[0] % 8;
    const int minutesLeft = static_cast<int8_t>(data[1]) * 20;
    std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    ResetDoorState();
    try {
        switch (kind) {
            case 0:
                door.dropFileKind = DropFileKind::DoorSys;
                ParseDoorSys(bytes);
                CheckRewrite(bytes, RewriteDoorSys(bytes, minutesLeft), 31);
                break;
            case 1:
                door.dropFileKind = DropFileKind::Wildcat;
                ParseCallInfo(bytes);
                CheckRewrite(bytes, RewriteCallInfo(bytes, minutesLeft), 28);
                break;
            case 2:
                door.dropFileKind = DropFileKind::Rbbs;
                ParseDorInfo(bytes);
                if (LineCount(RewriteDorInfo(bytes, minutesLeft)) != 12) __builtin_trap();
                break;
            case 3:
                ParseChainTxt(bytes);
                break;
            case 4:
                ParseDoorFileSr(bytes);
                break;
            case 5:
                ParseSfDoors(bytes);
                break;
            case 6:
                ParseTriBbs(bytes);
                break;
            default: {
                // The record first, DORINFO1.DEF after it.
                std::string_view record = bytes.substr(0, std::min(bytes.size(), kExitInfoSize));
                door.dropFileKind = DropFileKind::ExitInfo;
                ParseDorInfo(bytes.substr(record.size()));
                ParseExitInfo(record);
                door.timeAdjustment = static_cast<Number>(minutesLeft);
                CheckExitInfoRewrite(record, RewriteExitInfo(record));
                break;
            }
        }
    } catch (const DropFileDamage&) {
    }
    return 0;
}
