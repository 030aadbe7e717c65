// The database download: TOLVANES.DAT is copied to TOLVANES.TXT, compressed into TOLVANES.ZIP,
// and sent by the sysop's protocol script for the protocol the caller picks. The door speaks no
// transfer protocol itself and relies on nothing the commands report. Under MULTINODE the work
// files lie in the node directory and the commands run there (the archive the caller receives
// is still named TOLVANES.ZIP); COPY copies a snapshot of the database from the descriptor the
// snapshot was taken from (handed to it as descriptor 3), cut back to the snapshot's length, so
// that an ad another node appends meanwhile is wholly in it or wholly out and a rewrite by
// tolvanes-ads meanwhile does not tear it.
#include "door/download.h"

#include <string>
#include <string_view>

#include "door/ad_database.h"
#include "door/door.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/files/file_lock.h"
#include "platform/files/files.h"
#include "platform/run_command.h"
#include "setup/console.h"
#include "setup/door_log.h"
#include "setup/node_directory.h"
#include "state/door_state.h"
#include "state/pc_colour.h"
#include "state/text_case.h"

namespace {

struct Protocol {
    char key;
    std::string_view menuLine;
    std::string_view startMessage;
    std::string_view script;
    int lineFeeds;
};

constexpr Protocol kProtocols[] = {
    {'X', "<X> ---> Xmodem CRC", "Start Your Xmodem CRC Download Now (Ctrl-X) Aborts...",
     "SXCRC.BAT", 0},
    {'K', "<K> ---> Xmodem 1K", "Start Your Xmodem 1K Download Now (Ctrl-X) Aborts...", "SX1K.BAT",
     0},
    {'Y', "<Y> ---> Ymodem (DSZ)", "Start Your Ymodem Download Now (Ctrl-X) Aborts...", "SYDSZ.BAT",
     0},
    {'G', "<G> ---> Ymodem-G (Reliable Connections Only)",
     "Start Your Ymodem-G Download Now (Ctrl-X) Aborts...", "SYG.BAT", 0},
    {'Z', "<Z> ---> Zmodem (DSZ)", "Start Your Zmodem Download Now (Ctrl-X) Aborts...", "SZDSZ.BAT",
     1},
    {'M', "<M> ---> DSZ MobyTurbo", "Start Your DSZ MobyTurbo Download Now (Ctrl-X) Aborts...",
     "SDSZM.BAT", 1},
};
constexpr std::string_view kNoneLine = "<N> ---> None-Cancel";
constexpr std::string_view kProtocolKeys = "XxKkYyGgZzMmNn";

// The protocol of an answer, or null for N and anything not in the table.
const Protocol* FindProtocol(const std::string& answer) {
    if (answer.size() != 1) return nullptr;
    const char key = UpperAscii(answer[0]);
    for (const Protocol& p : kProtocols)
        if (p.key == key) return &p;
    return nullptr;
}

void ShowProtocolMenu() {
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint("Available Protocols:", 0, 1, kLightGreen);
    DoorPrint("", 0, 1, kLightGreen);
    for (const Protocol& p : kProtocols) DoorPrint(p.menuLine, 0, 1, kYellow);
    DoorPrint(kNoneLine, 0, 1, kYellow);
    DoorPrint("", 0, 1, kLightGreen);
}

// One argument of a shell command line, whatever it holds: in single quotes.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Asks for a protocol until one of the table or N is given; null for N.
const Protocol* SelectProtocol() {
    for (;;) {
        ShowProtocolMenu();
        door.allowedKeys = kProtocolKeys;
        DoorInput("Select Protocol==>", 0, kHotKey, kWhite);
        door.allowedKeys = door.allKeys;
        const std::string& answer = door.inputText;
        if (answer == "N" || answer == "n") return nullptr;
        if (const Protocol* p = FindProtocol(answer)) return p;
    }
}

}  // namespace

void DownloadDatabase() {
    if (door.baudRate == 1) return;
    if (!FileExists("TOLVANES.DAT")) {
        ClearScreen();
        DoorPrint("Sorry @FIRST@, no database exist to send you!", 1, 0, kLightRed);
        DoorPause(5);
        return;
    }
    const bool perNode = door.multiNode == 1;
    FileSnapshot snapshot;
    if (perNode ? !AdDatabaseSnapshot(snapshot, true) : !AdDatabaseReadable(true)) return;
    // Under MULTINODE every command runs in the node directory (the door's own stays on PATH),
    // and COPY copies the snapshot from its descriptor.
    const std::string in = perNode ? "cd " + door.nodeDirectory + " && " : "";
    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint("Compressing TOLVANES.ZIP Please Wait...", 0, 0, kLightGreen);
    if (perNode) {
        RunExternal(in + "COPY " + kChildSharedFile + " TOLVANES.TXT", snapshot.fd);
        FileCutTo(NodeFile("TOLVANES.TXT"), snapshot.length);
        FileSnapshotClose(snapshot);
    } else {
        RunExternal("COPY TOLVANES.DAT TOLVANES.TXT");
    }
    RunExternal(in + "PKZIP -A TOLVANES.ZIP TOLVANES.TXT >TOLVANES.TMP");
    DoorPrint("", 0, 1, kLightGreen);

    const Protocol* protocol = SelectProtocol();
    if (!protocol) return;

    DoorPrint("", 0, 1, kLightGreen);
    DoorPrint("Ready To Send TOLVANES.ZIP.", 0, 1, kLightGreen);
    DoorPrint(protocol->startMessage, 0, protocol->lineFeeds, kLightGreen);
    // The configuration's port and speed are the script's two arguments, never shell text.
    const int status = RunExternal(in + std::string(protocol->script) + " " +
                                       ShellWord(protocolPort) + " " + ShellWord(protocolSpeed),
                                   -1, true);
    DoorLog("download: " + std::string(protocol->menuLine.substr(9)) + ", " +
            std::string(protocol->script) + " exit status " + std::to_string(status));
    // A receiver's late bytes (a Zmodem receiver repeats its last frames when it misses the
    // sender's end) are no menu keys: what came during the transfer, in the pause and until
    // the line has been quiet a second is dropped.
    DoorPauseDroppingInput(5);
}
