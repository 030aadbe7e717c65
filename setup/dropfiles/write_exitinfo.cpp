// EXITINFO.BBS written back: the record as it was, with the security level and the call's time
// limit plus the minutes the sysop gave during the visit (chat time), each held within a word.
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

namespace {

void PutWord(std::string& record, size_t offset, double value) {
    const long long word = RoundedWithin(value, 0, UINT16_MAX);
    PutRecordInt16(record, offset, static_cast<int16_t>(static_cast<uint16_t>(word)));
}

}  // namespace

std::string RewriteExitInfo(std::string_view old) {
    CheckExitInfoSize(old);
    std::string file(old);
    PutWord(file, kExitInfoSecurity, door.securityLevel);
    const double limit = static_cast<uint16_t>(RecordInt16(file, kExitInfoTimeLimit));
    PutWord(file, kExitInfoTimeLimit, limit + static_cast<double>(door.timeAdjustment));
    return file;
}
