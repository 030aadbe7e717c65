// PCBOARD.SYS written back: the flags, the sysop flag, and per version the password, credit
// minutes and carried number (14) or the seconds left (12) changed in the first 128 bytes.
// Every other byte, those after the record included, stays as it was.
#include <algorithm>
#include <cstring>

#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"
#include "state/number_format.h"

namespace {

void Put(std::string& record, size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The four flags at offsets 0, 2, 4 and 6.
void PutFlags(std::string& record) {
    Put(record, 0, PcbFlagText(door.screenDisplay));
    Put(record, 2, PcbFlagText(door.printerOn));
    Put(record, 4, PcbFlagText(door.pageBell));
    Put(record, 6, PcbFlagText(door.callerAlarm));
}

// "X" when the BBS is to exit to DOS, else "N" when the sysop wants the line, else a blank.
char SysopFlag() {
    if (door.exitToDos == kFlagOn) return 'X';
    if (door.sysopNext == kFlagOn) return 'N';
    return ' ';
}

std::string Checked(std::string_view old) {
    if (old.size() < kPcbRecordSize)
        throw DropFileDamage{"it holds fewer than " + std::to_string(kPcbRecordSize) + " bytes"};
    return std::string(old);
}

}  // namespace

std::string PcbFlagText(int flag) {
    std::string text = FormatNumber(flag);
    if (text.front() == ' ') text.erase(0, 1);
    text.resize(2, ' ');
    return text;
}

std::string RewritePcbSys14(std::string_view old) {
    std::string file = Checked(old);
    PutFlags(file);
    file[8] = SysopFlag();
    // An unchanged password keeps its bytes, padding and all.
    if (PcbTextField(file, 40, 12) != PcbTextField(door.password.View(), 0, 12))
        Put(file, 40, door.password.View());
    double credit = RecordInt16(file, 78) + static_cast<double>(door.timeAdjustment);
    PutRecordInt16(file, 78, static_cast<int16_t>(RoundedWithin(credit, INT16_MIN, INT16_MAX)));
    PutRecordInt32(file, 121, door.messageNumber);
    return file;
}

std::string RewritePcbSys12(std::string_view old, int minutesLeft) {
    std::string file = Checked(old);
    PutFlags(file);
    file[8] = SysopFlag();
    file[9] = ' ';
    float minutes = static_cast<float>(std::max(minutesLeft, 0)) + door.timeAdjustment;
    PutRecordSingle(file, 76, minutes * 60);
    return file;
}
