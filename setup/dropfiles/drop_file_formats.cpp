// The table of the drop-file formats, in the order in which a path is matched against them.
#include "setup/dropfiles/drop_file_formats.h"

#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/text_case.h"

namespace {

using M = FileNameMatch;

// Describes each drop-file format as one row of a constant table and finds the row by kind or by
// path. A row joins the kind and its name with the file name to match, the parser and, where there
// is one, the rewriter, so callers pick up a format's functions from the row instead of branching
// on the kind. The two small wrappers take an int they ignore, which gives their rewriters the
// signature the table needs.
std::string WritePcbSys14(std::string_view old, int) {
    return RewritePcbSys14(old);
}

std::string WriteExitInfo(std::string_view old, int) {
    return RewriteExitInfo(old);
}

// Row order matters twice: the first row that matches a path wins, and LOCAL has to stay last
// because DropFileFormatOf falls back to the final row. Rows with M::None are found by kind only;
// their empty file name would otherwise be an ending of every path.
constexpr DropFileFormat kFormats[] = {
    {DropFileKind::Door32, "DOOR32", "DOOR32.SYS", M::Ending, ParseDoor32, nullptr, nullptr,
     nullptr, ""},
    {DropFileKind::ChainTxt, "CHAINTXT", "CHAIN.TXT", M::Ending, ParseChainTxt, nullptr, nullptr,
     nullptr, ""},
    {DropFileKind::DoorFileSr, "DOORFILESR", "DOORFILE.SR", M::Ending, ParseDoorFileSr, nullptr,
     nullptr, nullptr, ""},
    {DropFileKind::SfDoors, "SFDOORS", "SFDOORS.DAT", M::Ending, ParseSfDoors, nullptr, nullptr,
     nullptr, ""},
    {DropFileKind::TriBbs, "TRIBBS", "TRIBBS.SYS", M::Ending, ParseTriBbs, nullptr, nullptr,
     nullptr, ""},
    {DropFileKind::ExitInfo, "EXITINFO", "EXITINFO.BBS", M::Ending, ParseExitInfo,
     ExitInfoCompanionPath, ParseDorInfo, WriteExitInfo,
     "the security level and the time limit; every other byte as it was"},
    {DropFileKind::Rbbs, "RBBS", "DORINFO", M::Within, ParseDorInfo, nullptr, nullptr,
     RewriteDorInfo, "12 lines; the lines after the 12th are not kept"},
    {DropFileKind::Wildcat, "WILDCAT", "CALLINFO.BBS", M::Ending, ParseCallInfo, nullptr, nullptr,
     RewriteCallInfo, "lines 1-28 from the visit, line 11 and lines 29 on as they were"},
    {DropFileKind::DoorSys, "DOORSYS", "DOOR.SYS", M::Ending, ParseDoorSys, nullptr, nullptr,
     RewriteDoorSys, "31 lines; the lines after the 31st as they were"},
    {DropFileKind::Pcb14, "PCB14", "PCBOARD.SYS", M::Ending, ParsePcbSys14, nullptr, nullptr,
     WritePcbSys14, "flags, sysop flag, password, credit minutes and the carried number"},
    {DropFileKind::Pcb121, "PCB121", "", M::None, ParsePcbSys12, nullptr, nullptr, RewritePcbSys12,
     "flags, sysop flag and the seconds left"},
    {DropFileKind::Pcb122, "PCB122", "", M::None, ParsePcbSys12, nullptr, nullptr, RewritePcbSys12,
     "flags, sysop flag and the seconds left"},
    {DropFileKind::Local, "LOCAL", "", M::None, nullptr, nullptr, nullptr, nullptr, ""},
};

bool EndsWith(std::string_view text, std::string_view tail) {
    // The length test guards the subtraction, which is unsigned and would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// The reference points into the constant table, so it stays valid for the whole run.
const DropFileFormat& DropFileFormatOf(DropFileKind kind) {
    for (const DropFileFormat& format : kFormats)
        if (format.kind == kind) return format;
    return kFormats[std::size(kFormats) - 1];  // every kind has a row; LOCAL reads nothing
}

std::string_view DropFileKindName(DropFileKind kind) {
    return DropFileFormatOf(kind).name;
}

DropFileKind KindFromDropFilePath(const std::string& path) {
    // Linux file names have letter case, and boards write these names in either.
    const std::string name = UpperAscii(path);
    // "/bbs/node1/door.sys" is upper-cased and ends in DOOR.SYS, which gives DoorSys. DORINFO may
    // stand anywhere in the path, so "dorinfo1.def" gives Rbbs.
    for (const DropFileFormat& format : kFormats) {
        const bool answers =
            (format.match == M::Ending && EndsWith(name, format.fileName)) ||
            (format.match == M::Within && name.find(format.fileName) != std::string::npos);
        if (answers) return format.kind;
    }
    // A path that fits no row is treated as PCB14, so this never returns PCB121, PCB122 or LOCAL;
    // those kinds have to be chosen by other means.
    return DropFileKind::Pcb14;
}
