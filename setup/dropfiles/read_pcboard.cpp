// PCBOARD.SYS of version 14 and version 12: the first 128 bytes of the file, a fixed record.
// Offsets count from 0.
#include <cmath>

#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

namespace {

// The record's first 128 bytes; a shorter file is damaged.
std::string_view Record(std::string_view bytes) {
    if (bytes.size() < kPcbRecordSize)
        throw DropFileDamage{"it holds " + std::to_string(bytes.size()) + " bytes, fewer than " +
                             std::to_string(kPcbRecordSize)};
    return bytes.substr(0, kPcbRecordSize);
}

// A two-character flag text ("-1" on, "0 " off) as its number.
int16_t FlagText(std::string_view record, size_t offset) {
    return static_cast<int16_t>(
        RoundedWithin(LeadingNumber(record.substr(offset, 2)), INT16_MIN, INT16_MAX));
}

// The four flags at offsets 0, 2, 4 and 6 and the sysop flag at offset 8, common to both versions.
void ReadFlags(std::string_view record) {
    door.screenDisplay = FlagText(record, 0);
    door.printerOn = FlagText(record, 2);
    door.pageBell = FlagText(record, 4);
    door.callerAlarm = FlagText(record, 6);
    if (record[8] == 'N') door.sysopNext = kFlagOn;
    if (record[8] == 'X') door.exitToDos = kFlagOn;
}

void SetLocalMode() {
    door.baudRate = 1;
    door.comPort = 0;
}

int32_t SpeedOf(std::string_view text) {
    return static_cast<int32_t>(RoundedWithin(LeadingNumber(text), 0, INT32_MAX));
}

}  // namespace

std::string PcbTextField(std::string_view record, size_t offset, size_t size) {
    std::string_view text = record.substr(offset, size);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return WithoutControls(text);
}

void ParsePcbSys14(std::string_view bytes) {
    std::string_view record = Record(bytes);
    door.dataBits = 8;
    ReadFlags(record);
    door.graphicsMode = record[11] == 'Y' ? 1 : 0;
    if (record[11] == '7') door.dataBits = 7;
    int32_t speed = SpeedOf(record.substr(13, 5));
    if (speed == 0) speed = SpeedOf(record.substr(18, 5));
    door.userRecordNumber = RecordInt16(record, 23);
    door.password = PcbTextField(record, 40, 12);
    door.byteLimit = RecordInt16(record, 63);
    door.userName = PcbTextField(record, 84, 25);
    door.minutesAllowed = RecordInt16(record, 109);
    door.nodeNumber = static_cast<uint8_t>(record[111]);
    door.messageNumber = RecordInt32(record, 121);
    // A port digit padded away (blank or NUL) is "COM :", a local caller.
    door.comPortName = "COM" + PcbTextField(record, 125, 1) + ":";
    if (door.comPortName == "COM:") door.comPortName = "COM :";

    door.comPort = DigitsAt(door.comPortName, 3);
    if (record[18] == 'L' || door.comPortName == "COM0:" || door.comPortName == "COM :")
        SetLocalMode();
    else
        door.baudRate = speed;
    SplitUserName(false);
}

void ParsePcbSys12(std::string_view bytes) {
    std::string_view record = Record(bytes);
    door.dataBits = 8;
    ReadFlags(record);
    int32_t speed = SpeedOf(record.substr(10, 4));
    door.userName = PcbTextField(record, 14, 27);
    // An ANSI caller has "Y" in the first character of the graphics field.
    door.graphicsMode = record[56] == 'Y' ? 1 : 0;
    door.userRecordNumber = RecordInt16(record, 70);
    float seconds = RecordSingle(record, 76);
    door.minutesAllowed = std::isfinite(seconds) ? std::floor(seconds / 60) : 0;
    door.comPortName = door.dropFileKind == DropFileKind::Pcb122 ? "COM2:" : "COM1:";

    door.comPort = door.comPortName == "COM1:" ? 1 : 2;
    if (record[10] == 'L')
        SetLocalMode();
    else
        door.baudRate = speed;
    SplitUserName(false);
}
