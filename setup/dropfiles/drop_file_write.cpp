// The drop-file write-back: the old file read, its new contents built in its own format, and the
// new file put in its place in one step. A drop file that is gone, damaged, read-only, another
// file than the one read at start-up (a symbolic link among them) or cannot be replaced is left
// as it is, and the sysop is told in one line.
#include "setup/dropfiles/drop_file_write.h"

#include "engine/engine.h"
#include "platform/files/file_replace.h"
#include "platform/terminal/terminal_view.h"
#include "setup/door_log.h"
#include "setup/dropfiles/drop_file_formats.h"
#include "setup/dropfiles/drop_file_lines.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

FileIdentity readAtStart;

// Tells the sysop that the drop file was not written back, and why: one line in light red on
// the local screen, and on standard error when no one watches it.
void ReportWriteBackFailure(const std::string& reason) {
    const std::string line =
        "Drop file ( " + door.dropFilePath + " ) not written back: " + reason + "!";
    DoorLog("drop file not written back: " + reason);
    SetLocalColour(kLightRed, kBlack);
    PrintLocal(line, 1);
    ViewFatalLine(line);
}

}  // namespace

void NoteDropFileRead(const FileIdentity& read) {
    readAtStart = read;
}

void WriteDropFileBack() {
    // DOOR32.SYS, CHAIN.TXT, DOORFILE.SR, SFDOORS.DAT and TRIBBS.SYS are read-only for doors;
    // local mode has no drop file.
    const DropFileFormat& format = DropFileFormatOf(door.dropFileKind);
    if (!format.write) return;
    int minutesLeft = MinutesLeft();
    door.minutesLeft = static_cast<Number>(minutesLeft);
    std::string old;
    int error = 0;
    if (!ReadSameFile(door.dropFilePath, readAtStart, old, error)) {
        ReportWriteBackFailure(FileReplaceErrorText(error));
        return;
    }
    std::string rewritten;
    try {
        rewritten = format.write(old, minutesLeft);
    } catch (const DropFileDamage& damage) {
        // A drop file changed past use during the visit is not made worse.
        ReportWriteBackFailure("it was damaged during the visit: " + damage.reason);
        return;
    }
    if (!ReplaceReadFile(door.dropFilePath, rewritten, readAtStart, error))
        ReportWriteBackFailure(FileReplaceErrorText(error));
}
