// The drop-file formats, one row each: the kind, its name, the file name it answers to, its
// reader, its writer (none for a file the board never reads back) and what that writes back.
// A new format is one reader file, one writer file and one row.
#pragma once

#include <string>
#include <string_view>

#include "state/drop_file_kind.h"

// How a path answers to a format's file name (in upper case, the path's letter case aside).
enum class FileNameMatch {
    None,    // chosen by a command-line item only
    Ending,  // the path ends with the name
    Within,  // the name stands anywhere in the path (DORINFO1.DEF ... DORINFO9.DEF)
};

struct DropFileFormat {
    DropFileKind kind;
    std::string_view name;      // the log's word and, for some, the command-line item: "DOORSYS"
    std::string_view fileName;  // "DOOR.SYS"; "" when no path names the format
    FileNameMatch match;
    // Fills the caller's fields from the file's bytes or throws DropFileDamage; null for LOCAL.
    void (*read)(std::string_view bytes);
    // A file read before this one and its reader (EXITINFO.BBS's DORINFO1.DEF), or null.
    std::string (*companionPath)(const std::string& path);
    void (*readCompanion)(std::string_view bytes);
    // The new contents from the old ones and the minutes left; null: never written back.
    std::string (*write)(std::string_view old, int minutesLeft);
    std::string_view writesBack;  // what the writer changes, "" without one
};

// The row of the kind.
const DropFileFormat& DropFileFormatOf(DropFileKind kind);

// The kind's name: "PCB14", "PCB121", "PCB122", "DOORSYS", "WILDCAT", "RBBS", "DOOR32",
// "CHAINTXT", "DOORFILESR", "SFDOORS", "TRIBBS", "EXITINFO" or "LOCAL".
std::string_view DropFileKindName(DropFileKind kind);

// The drop-file kind that line 1 of the configuration file names by its file name in any letter
// case (PCB14 when none does). The first row that the path answers to wins: the endings of the
// newer formats, then DORINFO anywhere, then CALLINFO.BBS and DOOR.SYS.
DropFileKind KindFromDropFilePath(const std::string& path);
