// Start-up of the door: windows, command line, configuration lines 1 to 4, drop-file kind,
// engine start values, and the caller. The configuration file name keeps its letters as typed;
// the items after it are found in the upper-cased tail.
#include "setup/open_door.h"

#include <cstdint>
#include <string>

#include "device/serial.h"
#include "device/serial_ports.h"
#include "device/window.h"
#include "engine/engine.h"
#include "engine/utf8_probe.h"
#include "platform/clock.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "platform/line/serial_inherited.h"
#include "platform/terminal/terminal_view.h"
#include "setup/command_options.h"
#include "setup/config_file.h"
#include "setup/door_log.h"
#include "setup/drop_file_caller.h"
#include "setup/dropfiles/drop_file_formats.h"
#include "setup/end_request.h"
#include "setup/local_login.h"
#include "setup/startup_failure.h"
#include "state/door_state.h"
#include "state/pc_colour.h"
#include "state/text_case.h"

namespace {

std::string commandTail;
CommandOptions options;
std::string configName;
bool configInUse = false;
int configLinesNeeded = 4;

// Finds key in the tail and cuts the item out: the key alone, or with wholeWord the text up
// to the next space. Returns the item, or "" when the key is not there.
std::string CutItem(std::string& tail, std::string_view key, bool wholeWord) {
    size_t at = tail.find(key);
    if (at == std::string::npos) return "";
    size_t end = at + key.size();
    if (wholeWord) {
        end = tail.find(' ', at);
        if (end == std::string::npos) end = tail.size();
    }
    std::string item = tail.substr(at, end - at);
    tail.erase(at, end - at);
    return item;
}

// The leading digits of a text as a number (0 when there are none).
int32_t LeadingNumber(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(value);
}

void DefineLocalWindows() {
    int error = 0;
    WinDefine(1, 0, 1, 1, 23, 80, error);
    WinAnsiOn(1, error);
    WinDefine(2, 0, 24, 1, 25, 80, error);
    WinAnsiOn(2, error);
    door.currentWindow = 1;
    ViewSetWorkRows(23);  // the status rows are cleared at the end
}

// The kinds a command-line item chooses, in the order in which a later one wins.
constexpr DropFileKind kKindItems[] = {
    DropFileKind::Local, DropFileKind::Pcb121,  DropFileKind::Pcb122, DropFileKind::DoorSys,
    DropFileKind::Rbbs,  DropFileKind::Wildcat, DropFileKind::Door32};

const std::vector<StartupLine> kExampleLines = {
    {"Example: DOOR DOORCONF.CFG        (for local or remote use)", kYellow},
    {"         DOOR DOORCONF.CFG LOCAL  (for local mode use)", kYellow},
};

// Reads lines 1 to 4 of the configuration file, or ends the program.
void ReadConfigLines1To4() {
    configInUse = true;
    if (!OpenConfigFile(configName))
        StartupFailure({{"Configuration file ( " + configName + " ) cannot be read!", kLightRed}});
    std::string* fields[] = {&door.dropFilePath, &door.boardName, &door.sysopFirstName,
                             &door.sysopLastName};
    const std::string tooShort = "Configuration file ( " + configName + " ) has fewer than " +
                                 std::to_string(configLinesNeeded) + " lines!";
    for (std::string* field : fields)
        if (!ReadConfigLine(*field)) StartupFailure({{tooShort, kLightRed}});
    // The door's own lines are read later; make sure they are there before anything else.
    int64_t line5 = ConfigFileTell();
    std::string line;
    for (int n = 5; n <= configLinesNeeded; ++n)
        if (!ReadConfigLine(line)) StartupFailure({{tooShort, kLightRed}});
    ConfigFileSeek(line5);
}

// The caller-I/O engine's start values.
void SetEngineStartValues() {
    door.inputColour = 11;
    door.currentForeground = 7;
    door.echoMask = "";
    door.keyboardTimeout = 300;
    door.allKeys.clear();
    for (int code = 1; code <= 255; ++code) door.allKeys.push_back(static_cast<char>(code));
    door.allowedKeys = door.allKeys;
    door.fileNotFoundText = "File not found - Please report to sysop!";
}

// What -D, --board and --sysop give in place of configuration lines 1 to 4; without a
// configuration file the defaults stand for the lines these options leave out.
void TakeConfigOptions() {
    if (!configInUse) {
        door.boardName = kDefaultBoardName;
        SplitSysopName(kDefaultSysopName, door.sysopFirstName, door.sysopLastName);
    }
    if (options.dropFileGiven) door.dropFilePath = options.dropFile;
    if (options.boardGiven) door.boardName = options.board;
    if (options.sysopGiven) SplitSysopName(options.sysop, door.sysopFirstName, door.sysopLastName);
}

// Stops the start-up over a node number of -N that is no number, before anything is opened.
void CheckNodeOption() {
    if (!options.nodeGiven) return;
    const std::string& node = options.node;
    if (node.empty() || node.size() > 5 || node.find_first_not_of("0123456789") != node.npos)
        StartupFailure(
            {{"Node number ( " + node + " ) is not a number from 0 to 99999!", kLightRed}});
}

// The node number of -N, in place of the drop file's (or the local log-in's).
void TakeNodeOption() {
    if (options.nodeGiven) door.nodeNumber = static_cast<Number>(LeadingNumber(options.node));
}

}  // namespace

CommandItems ParseCommandItems(std::string& items) {
    CommandItems found;
    found.irqItem = CutItem(items, "IRQ=", true);
    found.addrItem = CutItem(items, "ADDR=&H", true);
    found.ps2 = !CutItem(items, "PS2", false).empty();
    std::string locked = CutItem(items, "LOCKED:", true);
    found.lockedBaud = locked.empty() ? 0 : LeadingNumber(std::string_view(locked).substr(7));
    for (DropFileKind kind : kKindItems)
        if (!CutItem(items, DropFileKindName(kind), false).empty()) found.kind = kind;
    found.network = !CutItem(items, "NETWORK", false).empty();
    found.rawSocket = !CutItem(items, "RAWSOCKET", false).empty();
    found.telnet = !CutItem(items, "TELNET", false).empty();
    found.safeAds = !CutItem(items, "SAFEADS", false).empty();
    found.multiNode = !CutItem(items, "MULTINODE", false).empty();
    found.utf8Auto = !CutItem(items, "UTF8=AUTO", false).empty();
    found.utf8 = !CutItem(items, "UTF8", false).empty();
    return found;
}

void SetCommandTail(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    options = TakeCommandOptions(args);
    std::string tail;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += args[i];
    }
    commandTail = tail;
}

void SetCommandTail(std::string_view tail) {
    commandTail = std::string(tail);
}

void SetConfigLinesNeeded(int count) {
    configLinesNeeded = count < 4 ? 4 : count;
}

const std::string& ConfigFileName() {
    return configName;
}

bool ConfigFileInUse() {
    return configInUse;
}

void OpenDoor() {
    // Termination signals end the visit in order from here on.
    WatchEndRequests();
    // 1-2. The colour text screen and the two local windows. The local terminal is taken once
    // the caller is known: a start-up failure before that is plain lines at its cursor.
    door.videoSegment = 0xB800;
    ViewPrepare();
    DefineLocalWindows();

    // 3-4. The command tail and the configuration file name (as typed) in front of it.
    door.dropFileKind = DropFileKind::Pcb14;
    size_t start = commandTail.find_first_not_of(' ');
    std::string tail = start == std::string::npos ? "" : commandTail.substr(start);
    size_t space = tail.find(' ');
    configName = tail.substr(0, space);
    std::string typedItems = space == std::string::npos ? "" : tail.substr(space + 1);
    // With -D the configuration file may be left out: the first word is then an item.
    if (options.dropFileGiven && (configName.empty() || IsItemWord(UpperAscii(configName)))) {
        configName.clear();
        typedItems = tail;
    }
    door.commandLine = UpperAscii(typedItems);
    // The log first, so that it has every start-up failure and its path no other item.
    TakeLogItem(door.commandLine, typedItems);
    if (!options.missing.empty())
        StartupFailure({{"Option ( " + options.missing + " ) needs a value!", kLightRed}});
    CheckNodeOption();

    // 5-7. No name, LOCAL in its place, or no such file; with -D no name is needed.
    if (configName.empty() && !options.dropFileGiven) {
        std::vector<StartupLine> lines = {{"No configuration file given!", kLightRed}};
        lines.insert(lines.end(), kExampleLines.begin(), kExampleLines.end());
        StartupFailure(lines);
    }
    if (UpperAscii(configName) == "LOCAL") {
        std::vector<StartupLine> lines = {
            {"Must still include a configuration file for local mode use!", kLightRed}};
        lines.insert(lines.end(), kExampleLines.begin(), kExampleLines.end());
        StartupFailure(lines);
    }
    if (!configName.empty() && !FileExists(configName))
        StartupFailure({{"Configuration file ( " + configName + " ) not found!", kLightRed}});

    // 8-9. Lines 1 to 4 (the options in their place); the drop-file kind from line 1.
    if (!configName.empty()) ReadConfigLines1To4();
    TakeConfigOptions();
    door.dropFileKind = KindFromDropFilePath(door.dropFilePath);

    // 10. The command-line items; a later kind wins.
    const CommandItems items = ParseCommandItems(door.commandLine);
    const std::string& irqItem = items.irqItem;
    const std::string& addrItem = items.addrItem;
    if (items.ps2) ComUsePs2Ports();
    // An inherited socket carries plain bytes unless TELNET is given (RAWSOCKET wins).
    ComUseTelnet(items.telnet && !items.rawSocket);
    door.lockedBaud = items.lockedBaud;
    if (items.kind) door.dropFileKind = *items.kind;
    door.safeAds = items.safeAds ? 1 : 0;
    door.multiNode = items.multiNode ? 1 : 0;
    if (items.utf8) door.callerUtf8 = 1;

    // 11. File sharing is always there; conflicts get five further tries until close-down.
    door.fileSharing = 1;
    FileSetShareRetries(5);
    if (items.network) door.fileSharing = 1;

    // 12-13. Engine start values; the start-up time for CALLINFO.BBS.
    SetEngineStartValues();
    door.callInfo10 = ClockTimeText().substr(0, 5);

    // 14. The caller. A board's caller may reach the door through a terminal that looks like
    // the sysop's: a visit from a drop file shows no sysop's screen or keys on it unless
    // --sysop-console says the terminal is the sysop's.
    const DropFileKind kind = door.dropFileKind;
    door.sysopConsole = kind == DropFileKind::Local || options.sysopConsole;
    if (kind == DropFileKind::Local) {
        ViewStart();  // the sysop logs in on the local screen
        LocalLogin();
    } else {
        ReadDropFile(kind, irqItem, addrItem);
    }

    TakeNodeOption();

    // A line on standard input and output is never drawn on.
    if ((door.baudRate != 1 && !door.sysopConsole) || StdioIsCallerLine()) ViewLeaveTerminal();

    // A drop file that makes the visit local (COM0:, comm type 0, ...) needs the local keyboard,
    // which a terminal gives only once the local screen has started on it.
    ViewStart();
    if (door.baudRate == 1 && kind != DropFileKind::Local) RequireLocalKeyboard();

    // UTF8=AUTO: the caller's terminal says whether it speaks UTF-8 (UTF8 alone wins).
    if (items.utf8Auto && !items.utf8 && door.baudRate != 1) {
        door.callerUtf8 = CallerTerminalSpeaksUtf8() ? 1 : 0;
        DoorLog(std::string("UTF8=AUTO: the caller's terminal speaks ") +
                (door.callerUtf8 == 1 ? "UTF-8" : "CP437"));
    }

    // 15.
    door.timeAdjustment = 0;
    LogVisitStart();
}
