// The caller from the BBS's drop file: the file read, the serial port opened for a remote
// caller and the caller's clock started.
#pragma once

#include <string>

#include "state/drop_file_kind.h"

// Reads door.dropFilePath as a drop file of the kind (any kind but LOCAL), then opens the port
// unless the file makes the visit local, then starts the caller's clock. DOOR32.SYS: the line is
// the descriptor the file names, given to serial port 1 unless the sysop named port 1's device.
// irqItem and addrItem are the "IRQ=" and "ADDR=&H" command-line items (empty when not given). A
// missing, unreadable or damaged file, or a port that cannot be opened, ends the program.
void ReadDropFile(DropFileKind kind, const std::string& irqItem, const std::string& addrItem);
