// Start-up from the command line, the configuration file and the drop file it names: every
// input ends in a running visit or in an orderly stop with a message (the stop's exit lands in
// the exit trap). Line 1 of the configuration is fuzzed for the drop-file kind it names, then
// pointed at the fuzzed drop file in the work directory; the serial ports name no device.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/exit_trap.h"
#include "setup/config_file.h"
#include "setup/dropfiles/drop_file_formats.h"
#include "setup/open_door.h"
#include "state/door_state.h"

namespace {

std::string workDir;

// Writes bytes to a file of the work directory.
void Put(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen((workDir + "/" + name).c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The drop file's name for a kind.
std::string DropFileName(DropFileKind kind) {
    switch (kind) {
        case DropFileKind::DoorSys:
            return "DOOR.SYS";
        case DropFileKind::Wildcat:
            return "CALLINFO.BBS";
        case DropFileKind::Rbbs:
            return "DORINFO1.DEF";
        case DropFileKind::Door32:
            return "DOOR32.SYS";
        case DropFileKind::ChainTxt:
            return "CHAIN.TXT";
        case DropFileKind::DoorFileSr:
            return "DOORFILE.SR";
        case DropFileKind::SfDoors:
            return "SFDOORS.DAT";
        case DropFileKind::TriBbs:
            return "TRIBBS.SYS";
        case DropFileKind::ExitInfo:
            return "EXITINFO.BBS";
        default:
            return "PCBOARD.SYS";
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tv_fuzz_start_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    workDir = pattern;
    if (chdir(pattern) != 0) std::abort();
    for (int port = 1; port <= 16; ++port)
        setenv(("TOLVANES_COM" + std::to_string(port)).c_str(), "/nonexistent/port", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string tail = in.ConsumeRandomLengthString(120);
    std::string line1 = in.ConsumeRandomLengthString(80);
    std::string rest = in.ConsumeRandomLengthString(600);
    std::string drop = in.ConsumeRemainingBytesAsString();
    for (char& c : tail)
        if (c == '\0') c = ' ';
    const std::string name = DropFileName(KindFromDropFilePath(line1));
    Put(name, drop);
    Put("DOOR.CFG", workDir + "/" + name + "\r\n" + rest);
    CloseConfigFile();
    ResetDoorState();
    SetCommandTail("DOOR.CFG " + tail);
    if (setjmp(exitTrap) == 0) {
        exitTrapArmed = true;
        OpenDoor();
    }
    exitTrapArmed = false;
    CloseConfigFile();
    return 0;
}
