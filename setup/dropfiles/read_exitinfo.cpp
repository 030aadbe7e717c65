// EXITINFO.BBS of QuickBBS and RemoteAccess, as Synchronet writes it beside DORINFO1.DEF: one
// record of 903 bytes. DORINFO1.DEF gives the caller, the port and the rate; the record adds the
// caller's security level and the call's time limit, little-endian words. Offsets from 0:
//
//   0  the caller's rate (word)          399  the next event
//   2  the board's record                418  mail flags, log-on time and date
// 170  the time log                      435  the call's time limit in minutes (word, used)
// 241  the user record: name, city,      437  the board's working fields, the graphics flags
//      ..., at 373 the security level         and spare bytes, to 902
//      (word, used)
//
// The write-back keeps every byte but the two words it reads.
#include "platform/files/files.h"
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

std::string ExitInfoCompanionPath(const std::string& exitInfoPath) {
    const size_t slash = exitInfoPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : exitInfoPath.substr(0, slash + 1);
    const std::string upper = folder + "DORINFO1.DEF";
    const std::string lower = folder + "dorinfo1.def";
    return !FileExists(upper) && FileExists(lower) ? lower : upper;
}
