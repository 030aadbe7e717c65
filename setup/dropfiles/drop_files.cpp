// The drop-file readers: the file checked and read, the format parsed into DoorState, the
// serial port opened for a remote caller and the caller's clock started. A missing, unreadable
// or damaged drop file ends the program in order with a message naming it.
#include "setup/dropfiles/drop_files.h"

#include "device/serial_ports.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/files/file_replace.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_write.h"
#include "setup/port_setup.h"
#include "state/door_state.h"

namespace {

using Parser = void (*)(std::string_view);

// Reads the drop file with the given format and finishes the caller's start-up.
void ReadDropFile(Parser parse, const std::string& irqItem, const std::string& addrItem) {
    door.dataBits = 8;
    door.sysopName = door.sysopFirstName + " " + door.sysopLastName;
    const std::string& path = door.dropFilePath;
    if (!FileExists(path)) StopOverDropFile("Could not find ( " + path + " )!");

    std::string bytes;
    FileIdentity read;
    if (!ReadWholeFile(path, bytes, &read)) StopOverDropFile("Could not read ( " + path + " )!");
    NoteDropFileRead(read);
    try {
        parse(bytes);
    } catch (const DropFileDamage& damage) {
        StopOverDropFile(DamagedDropFileMessage(path, damage.reason), damage.advice);
    }

    if (door.baudRate != 1) {
        if (parse == ParseDoor32) ComNamePortDevice(1, Door32LineDevice());
        OpenComPort(irqItem, addrItem);
    }

    door.logoffMinute = static_cast<Number>(ClockWholeMinutes()) + door.minutesAllowed;
    door.minutesLeft = MinutesLeft();
    door.doorStartTime = ClockTimeText().substr(0, 5);
    door.currentForeground = 7;
}

}  // namespace

void ReadPcbSys14(const std::string& irqItem, const std::string& addrItem) {
    ReadDropFile(ParsePcbSys14, irqItem, addrItem);
}

void ReadPcbSys12(const std::string& irqItem, const std::string& addrItem) {
    ReadDropFile(ParsePcbSys12, irqItem, addrItem);
}

void ReadDoorSys(const std::string& irqItem, const std::string& addrItem) {
    ReadDropFile(ParseDoorSys, irqItem, addrItem);
}

void ReadCallInfo(const std::string& irqItem, const std::string& addrItem) {
    ReadDropFile(ParseCallInfo, irqItem, addrItem);
}

void ReadDorInfo(const std::string& irqItem, const std::string& addrItem) {
    ReadDropFile(ParseDorInfo, irqItem, addrItem);
}

void ReadDoor32(const std::string& irqItem, const std::string& addrItem) {
    ReadDropFile(ParseDoor32, irqItem, addrItem);
}

const std::string& Door32LocalVisitAdvice() {
    return Door32LocalAdvice();
}
