// The drop-file readers: the file checked and read and the format parsed into DoorState. A
// missing, unreadable or damaged drop file ends the program in order with a message naming it.
#include "setup/dropfiles/drop_files.h"

#include "platform/files/file_replace.h"
#include "platform/files/files.h"
#include "setup/dropfiles/drop_file_formats.h"
#include "setup/dropfiles/drop_file_lines.h"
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

}  // namespace

void ReadDropFileFields(DropFileKind kind) {
    const DropFileFormat& format = DropFileFormatOf(kind);
    const std::string& path = door.dropFilePath;
    const std::string bytes = FileBytes(path, true);
    if (format.companionPath) {
        const std::string companionPath = format.companionPath(path);
        const std::string companion = FileBytes(companionPath, false);
        ParseOrStop(companionPath, [&] { format.readCompanion(companion); });
    }
    ParseOrStop(path, [&] {
        if (format.read) format.read(bytes);
    });
}
