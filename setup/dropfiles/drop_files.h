// The drop-file readers: fill the caller fields of DoorState from the BBS's drop file, decide
// local or remote mode, open the serial port and start the caller's clock. irqItem and addrItem
// are the "IRQ=" and "ADDR=&H" command-line items (empty when not given).
#pragma once

#include <string>

#include "state/drop_file_kind.h"

// Reads door.dropFilePath as a drop file of the kind (any kind but LOCAL). DOOR32.SYS: the line
// is the descriptor the file names, given to serial port 1 unless the sysop named port 1's
// device; the file is never written back. EXITINFO.BBS: DORINFO1.DEF beside it gives the
// caller, the record the time and the security level. A missing, unreadable or damaged file ends
// the program with a message naming it.
void ReadDropFile(DropFileKind kind, const std::string& irqItem, const std::string& addrItem);

// The DORINFO1.DEF written beside an EXITINFO.BBS: in its folder, in upper case, or in lower
// case when only that name is there.
std::string ExitInfoCompanionPath(const std::string& exitInfoPath);
