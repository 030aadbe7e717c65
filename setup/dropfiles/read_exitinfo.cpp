// EXITINFO.BBS of QuickBBS and RemoteAccess, as Synchronet writes it beside DORINFO1.DEF: one
// record of 903 bytes. DORINFO1.DEF gives the caller, the port and the rate; the record adds the
// caller's security level and the call's time limit, little-endian words. Offsets count from 0:
//
//   0 word     the caller's rate              241 the user record (158 bytes):
//   2          the board's record (168)           241 name, 277 city (Pascal strings)
// 170          the time log (71)                  373 word: security level (used)
// 399          the next event (19)                389 word: screen length
// 418          mail flags, log-on time, date  435 word: the call's time limit, minutes (used)
// 437 on       the board's working fields, the graphics flags and spare bytes
//
// The write-back keeps every byte but the two it reads.
#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

namespace {

uint16_t Word(std::string_view record, size_t offset) {
    return static_cast<uint16_t>(RecordInt16(record, offset));
}

}  // namespace

void CheckExitInfoSize(std::string_view bytes) {
    if (bytes.size() != kExitInfoSize)
        throw DropFileDamage{"it holds " + std::to_string(bytes.size()) + " bytes, not " +
                             std::to_string(kExitInfoSize)};
}

void ParseExitInfo(std::string_view bytes) {
    CheckExitInfoSize(bytes);
    door.securityLevel = Word(bytes, kExitInfoSecurity);
    door.minutesAllowed = Word(bytes, kExitInfoTimeLimit);
}
