// The drop-file write-back: the old file read, its new contents built in its own format, and the
// new file put in its place in one step. A drop file that is gone, damaged, read-only, another
// file than the one read at start-up (a symbolic link among them) or cannot be replaced is left
// as it is, and the sysop is told in one line.
#include "setup/dropfiles/drop_file_write.h"

#include "engine/engine.h"
#include "platform/files/file_replace.h"
#include "platform/terminal/terminal_view.h"
#include "setup/door_log.h"
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

FileIdentity readAtStart;

// The new contents for the drop file's kind from its old ones.
std::string Rewritten(DropFileKind kind, std::string_view old, int minutesLeft) {
    switch (kind) {
        case DropFileKind::Pcb14:
            return RewritePcbSys14(old);
        case DropFileKind::Pcb121:
        case DropFileKind::Pcb122:
            return RewritePcbSys12(old, minutesLeft);
        case DropFileKind::DoorSys:
            return RewriteDoorSys(old, minutesLeft);
        case DropFileKind::Wildcat:
            return RewriteCallInfo(old, minutesLeft);
        case DropFileKind::Rbbs:
            return RewriteDorInfo(old, minutesLeft);
        case DropFileKind::ExitInfo:
            return RewriteExitInfo(old);
        default:
            return std::string(old);
    }
}

// True for the kinds the board reads back after the door. DOOR32.SYS, CHAIN.TXT, DOORFILE.SR,
// SFDOORS.DAT and TRIBBS.SYS are read-only for doors; local mode has no drop file.
bool HasWriteBack(DropFileKind kind) {
    switch (kind) {
        case DropFileKind::Pcb14:
        case DropFileKind::Pcb121:
        case DropFileKind::Pcb122:
        case DropFileKind::DoorSys:
        case DropFileKind::Wildcat:
        case DropFileKind::Rbbs:
        case DropFileKind::ExitInfo:
            return true;
        case DropFileKind::Door32:
        case DropFileKind::ChainTxt:
        case DropFileKind::DoorFileSr:
        case DropFileKind::SfDoors:
        case DropFileKind::TriBbs:
        case DropFileKind::Local:
            return false;
    }
    return false;
}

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
    if (!HasWriteBack(door.dropFileKind)) return;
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
        rewritten = Rewritten(door.dropFileKind, old, minutesLeft);
    } catch (const DropFileDamage& damage) {
        // A drop file changed past use during the visit is not made worse.
        ReportWriteBackFailure("it was damaged during the visit: " + damage.reason);
        return;
    }
    if (!ReplaceReadFile(door.dropFilePath, rewritten, readAtStart, error))
        ReportWriteBackFailure(FileReplaceErrorText(error));
}
