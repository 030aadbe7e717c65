// The drop-file readers: fill the caller fields of DoorState from the BBS's drop file and decide
// local or remote mode. They touch neither the serial port nor the caller's clock.
#pragma once

#include <string>

#include "state/drop_file_kind.h"

// Reads door.dropFilePath as a drop file of the kind (any kind but LOCAL) into the caller's
// fields. DOOR32.SYS: the line is the descriptor the file names (Door32LineDevice); the file is
// never written back. EXITINFO.BBS: DORINFO1.DEF beside it gives the caller, the record the time
// and the security level. A missing, unreadable or damaged file ends the program with a message
// naming it.
void ReadDropFileFields(DropFileKind kind);
