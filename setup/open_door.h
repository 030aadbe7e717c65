// Start-up: the local windows, the command line, lines 1 to 4 of the door configuration file,
// the drop-file kind, the engine's start values, and the caller from the drop file or the local
// log-in. The configuration file stays open so that the door reads its own lines after them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/drop_file_kind.h"

// Takes the program's arguments as the command tail: joined by single spaces.
void SetCommandTail(int argc, const char* const* argv);
void SetCommandTail(std::string_view tail);

// How many lines the door's configuration file must hold (at least 4, the default); a shorter
// file stops start-up before the drop file or the port is touched.
void SetConfigLinesNeeded(int count);

// The optional items of the command tail, found by substring search in the upper-cased tail
// after the configuration name; each item found is cut out of the tail before the next search.
struct CommandItems {
    std::string irqItem;   // "IRQ=n", up to the next space
    std::string addrItem;  // "ADDR=&Hhhh", up to the next space
    bool ps2 = false;
    int32_t lockedBaud = 0;            // the number after "LOCKED:", 0 without the item
    std::optional<DropFileKind> kind;  // the last kind item: LOCAL ... WILDCAT, then DOOR32
    bool network = false;
    bool rawSocket = false;  // "RAWSOCKET": the board does telnet itself (the default)
    bool telnet = false;     // "TELNET": the door speaks telnet on an inherited socket
    bool safeAds = false;    // "SAFEADS": ads are read with their colour codes only
    bool multiNode = false;  // "MULTINODE": every node may be inside at once
    bool utf8 = false;       // "UTF8": the caller's terminal speaks UTF-8
    bool utf8Auto = false;   // "UTF8=AUTO": the door asks the caller's terminal
};
CommandItems ParseCommandItems(std::string& items);

// Runs the whole start-up; returns only when the caller is known and the port is open.
void OpenDoor();

// The configuration file name as given on the command line (letters as typed); "" when -D
// stands without one.
const std::string& ConfigFileName();
// True when a configuration file was read (false with -D and no configuration file).
bool ConfigFileInUse();
