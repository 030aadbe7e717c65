// The drop-file write-back: the old file read, its new contents built in its own format, and the
// new file put in its place in one step. A drop file that is gone, damaged or cannot be replaced
// is left as it is.
#include "setup/dropfiles/drop_file_write.h"

#include "engine/engine.h"
#include "platform/file_replace.h"
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

namespace {

// The new contents for the drop file's kind from its old ones.
std::string Rewritten(const std::string& kind, std::string_view old, int minutesLeft) {
    if (kind == "PCB14") return RewritePcbSys14(old);
    if (kind == "PCB121" || kind == "PCB122") return RewritePcbSys12(old, minutesLeft);
    if (kind == "DOORSYS") return RewriteDoorSys(old, minutesLeft);
    if (kind == "WILDCAT") return RewriteCallInfo(old, minutesLeft);
    return RewriteDorInfo(old, minutesLeft);
}

bool HasWriteBack(const std::string& kind) {
    return kind == "PCB14" || kind == "PCB121" || kind == "PCB122" || kind == "DOORSYS" ||
           kind == "WILDCAT" || kind == "RBBS";
}

}  // namespace

void WriteDropFileBack() {
    if (!HasWriteBack(door.dropFileKind)) return;
    int minutesLeft = MinutesLeft();
    door.minutesLeft = static_cast<Number>(minutesLeft);
    std::string old;
    if (!ReadWholeFile(door.dropFilePath, old)) return;
    try {
        ReplaceFileContents(door.dropFilePath, Rewritten(door.dropFileKind, old, minutesLeft));
    } catch (const DropFileDamage&) {
        // A drop file changed past use during the visit is not made worse.
    }
}
