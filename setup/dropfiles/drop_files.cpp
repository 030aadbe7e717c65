// The drop-file readers: the file checked and read and the format parsed into DoorState. A
// missing, unreadable or damaged drop file ends the program in order with a message naming it.
#include "setup/dropfiles/drop_files.h"

#include "platform/files/file_replace.h"
#include "platform/files/files.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_write.h"
#include "state/door_state.h"

namespace {

// The whole file at path, or the orderly stop naming it. The drop file itself is noted for the
// write-back, which replaces only the file read here (not a DORINFO1.DEF read beside it).
std::string FileBytes(const std::string& path, bool dropFile) {
    if (!FileExists(path)) StopOverDropFile("Could not find ( " + path + " )!");
    std::string bytes;
    FileIdentity read;
    if (!ReadWholeFile(path, bytes, &read)) StopOverDropFile("Could not read ( " + path + " )!");
    if (dropFile) NoteDropFileRead(read);
    return bytes;
}

// Parses the bytes of the file at path with parse, or stops over the damage naming the file.
template <typename Parse>
void ParseOrStop(const std::string& path, Parse parse) {
    try {
        parse();
    } catch (const DropFileDamage& damage) {
        StopOverDropFile(DamagedDropFileMessage(path, damage.reason), damage.advice);
    }
}

// The caller's fields from the drop file of the kind.
void ParseKind(DropFileKind kind, const std::string& path) {
    const std::string bytes = FileBytes(path, true);
    if (kind == DropFileKind::ExitInfo) {
        const std::string dorInfoPath = ExitInfoCompanionPath(path);
        const std::string dorInfo = FileBytes(dorInfoPath, false);
        ParseOrStop(dorInfoPath, [&] { ParseDorInfo(dorInfo); });
        ParseOrStop(path, [&] { ParseExitInfo(bytes); });
        return;
    }
    ParseOrStop(path, [&] {
        switch (kind) {
            case DropFileKind::Pcb14:
                return ParsePcbSys14(bytes);
            case DropFileKind::Pcb121:
            case DropFileKind::Pcb122:
                return ParsePcbSys12(bytes);
            case DropFileKind::DoorSys:
                return ParseDoorSys(bytes);
            case DropFileKind::Wildcat:
                return ParseCallInfo(bytes);
            case DropFileKind::Rbbs:
                return ParseDorInfo(bytes);
            case DropFileKind::Door32:
                return ParseDoor32(bytes);
            case DropFileKind::ChainTxt:
                return ParseChainTxt(bytes);
            case DropFileKind::DoorFileSr:
                return ParseDoorFileSr(bytes);
            case DropFileKind::SfDoors:
                return ParseSfDoors(bytes);
            case DropFileKind::TriBbs:
                return ParseTriBbs(bytes);
            case DropFileKind::ExitInfo:
            case DropFileKind::Local:
                return;
        }
    });
}

}  // namespace

std::string ExitInfoCompanionPath(const std::string& exitInfoPath) {
    const size_t slash = exitInfoPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : exitInfoPath.substr(0, slash + 1);
    const std::string upper = folder + "DORINFO1.DEF";
    const std::string lower = folder + "dorinfo1.def";
    return !FileExists(upper) && FileExists(lower) ? lower : upper;
}

void ReadDropFileFields(DropFileKind kind) {
    ParseKind(kind, door.dropFilePath);
}
