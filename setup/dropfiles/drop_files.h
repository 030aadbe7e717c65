// The drop-file readers: fill the caller fields of DoorState from the BBS's drop file, decide
// local or remote mode, open the serial port and start the caller's clock. irqItem and addrItem
// are the "IRQ=" and "ADDR=&H" command-line items (empty when not given).
#pragma once

#include <string>

void ReadPcbSys14(const std::string& irqItem, const std::string& addrItem);
void ReadPcbSys12(const std::string& irqItem, const std::string& addrItem);
void ReadDoorSys(const std::string& irqItem, const std::string& addrItem);
void ReadCallInfo(const std::string& irqItem, const std::string& addrItem);
void ReadDorInfo(const std::string& irqItem, const std::string& addrItem);
// DOOR32.SYS: the line is the descriptor the file names, given to serial port 1 unless the
// sysop named port 1's device; the file is never written back.
void ReadDoor32(const std::string& irqItem, const std::string& addrItem);
// After ReadDoor32 of a local visit: the line that names the fix when the door cannot go on
// locally ("" when there is none).
const std::string& Door32LocalVisitAdvice();
