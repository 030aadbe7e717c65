// The usage and version texts of the door. The tables below are the one list of the door's
// command-line items and caller's-line forms that --help shows; keep them in step with the
// command line (setup/open_door.cpp) and with docs/SYSOP.md.
#include "setup/usage.h"

#include <algorithm>
#include <cstdio>

#include "platform/files/files.h"
#include "platform/run_command.h"

namespace {

// Builds the door's usage and version texts and prints one of them when the first command-line
// argument asks for it. PrintInfoRequested classifies the arguments through InfoRequestOf, has
// UsageText or VersionText build the whole text as one string, and passes that to WriteOut. The
// usage is put together from fixed paragraphs and constant tables, each laid out by Table, which
// measures the name column before Row pads it. Both texts end with, or nearly end with, the
// command folders, which are looked up at the time of the call, so that part depends on the
// machine.
constexpr const char* kVersion = "v1.0";
constexpr const char* kLicence =
    "Copyright (c) 2026 The Tolvane's developers.\n"
    "Released under the MIT licence: free to use, copy, change and pass on, with no warranty.\n";

// One line of a help table. Both pointers refer to string literals, so the tables own nothing and
// need no set-up at run time. A name is measured in bytes, so the columns line up as long as names
// stay plain ASCII.
struct UsageRow {
    const char* name;
    const char* meaning;
};

// The command-line items after the configuration file, in any order and letter case.
constexpr UsageRow kItems[] = {
    {"LOCAL", "local mode: no drop file, no serial port; the sysop logs in"},
    {"PCB121, PCB122", "the drop file is PCBOARD.SYS of PCBoard 12 (port COM1, COM2)"},
    {"DOORSYS", "the drop file is DOOR.SYS"},
    {"RBBS", "the drop file is DORINFOx.DEF"},
    {"WILDCAT", "the drop file is CALLINFO.BBS"},
    {"DOOR32", "the drop file is DOOR32.SYS"},
    {"TELNET", "speak telnet on an inherited socket (a listener's raw telnet caller)"},
    {"RAWSOCKET", "plain bytes on an inherited socket (the default; wins over TELNET)"},
    {"LOCKED:rate", "open the serial port at this rate whatever the drop file says"},
    {"IRQ=n ADDR=&Hhhh", "the port's interrupt line and address, both together"},
    {"PS2", "use the PS/2 port table"},
    {"NETWORK", "file sharing on (always on under Linux)"},
    {"LOG, LOG=path", "keep the door log: TOLVANES.LOG in the door directory, or path"},
    {"SAFEADS", "ads are read with their colour codes, their macro words as typed"},
    {"MULTINODE", "every node may be inside at once: no in-use marker"},
    {"UTF8", "the caller's terminal speaks UTF-8: CP437 translated both ways"},
    {"UTF8=AUTO", "ask the caller's terminal at start-up: UTF-8 if it says so, else CP437"},
};

// The board's options, anywhere on the command line.
constexpr UsageRow kOptions[] = {
    {"-D PATH, --dropfile PATH", "the drop file, in place of configuration line 1"},
    {"-N NODE, --node NODE", "the node number, in place of the drop file's"},
    {"--board NAME", "the BBS name, in place of line 2 (default: \"the BBS\")"},
    {"--sysop \"FIRST LAST\"", "the sysop's name, lines 3 and 4 (default: \"The Sysop\")"},
    {"--sysop-console", "a drop file's visit: the terminal is the sysop's (screen, keys, shell)"},
};

// The forms of TOLVANES_COM<n>, the caller's line of logical port n (the drop file's COMn).
constexpr UsageRow kLineForms[] = {
    {"TOLVANES_COM<n>=DEVICE", "a serial device; unset: /dev/ttyS<n-1>"},
    {"TOLVANES_COM<n>=fd:N", "descriptor N, a socket or terminal inherited from the board"},
    {"TOLVANES_COM<n>=stdio", "the door's standard input and output"},
    {"TOLVANES_COM<n>=tcp:HOST:PORT", "a connection the door makes at start-up to HOST:PORT"},
    {"TOLVANES_COM<n>=unix:PATH", "a connection the door makes at start-up to socket PATH"},
};

// The files the door reads and writes in the door directory.
constexpr UsageRow kFiles[] = {
    {"TOLVANES.DAT", "the ad database (tolvanes-ads prunes it)"},
    {"DORINUSE.LCK", "the in-use marker, locked by the node inside"},
    {"DORINUSE.LCK.new-PID", "a marker being made by process PID, for a moment"},
    {"TOLVANES.LOG", "the door log, with the LOG item"},
    {"WELCOME, WELCOMEG", "the welcome screen (G: for ANSI callers)"},
    {"NEWSLTR, NEWSLTRG", "the newsletter (G: for ANSI callers)"},
    {"TOLVANES.TXT/.ZIP/.TMP", "the download's work files"},
    {"WP40.BSV", "the local screen while an external program runs"},
    {"NODEn.xxxxxx/", "with MULTINODE: a visit's folder for the work files"},
};

// The last part of a path.
std::string_view BaseName(std::string_view path) {
    // "/usr/games/tolvanes" gives "tolvanes", and a path without a slash comes back whole. A path
    // ending in a slash gives an empty view, which UsageText replaces with a default name. The
    // result points into the caller's text and must not outlive it.
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// One row of a table: the name in a column `width` wide, two blanks, then its meaning.
std::string Row(const UsageRow& row, size_t width) {
    // The width must be at least the length of the name: the padding count is unsigned, so a
    // longer name would wrap it round to a huge number. With width 29 and the 20 characters of
    // "TOLVANES_COM<n>=fd:N", the line holds 22 characters and gets 2 + 29 + 2 - 22 = 11 blanks,
    // so the meaning starts after 33.
    std::string line = "  ";
    line += row.name;
    line.append(2 + width + 2 - line.size(), ' ');
    line += row.meaning;
    return line + "\n";
}

// Taking the array by reference lets the compiler deduce N, so a row added to a table is laid out
// without any count to update.
template <size_t N>
std::string Table(const UsageRow (&rows)[N]) {
    // The widest name is found in a pass of its own before any row is written, which keeps the
    // padding in Row from going below zero. Each table gets its own width: meanings start after 20
    // characters in the items and after 33 in the line forms.
    size_t width = 0;
    for (const UsageRow& row : rows) width = std::max(width, std::string_view(row.name).size());
    std::string text;
    for (const UsageRow& row : rows) text += Row(row, width);
    return text;
}

// The lines naming the folders of the door's commands, the one in use marked.
std::string CommandFoldersLines() {
    std::string text =
        "The door's commands (COPY, PKZIP, the protocol scripts) are looked for in the door\n"
        "directory (the working directory), then in the first of these folders that exists:\n";
    // The folder in use is asked for once and then matched by its text, so the mark appears only
    // where DosFolder spells the folder exactly as the list does. An empty answer means that none
    // was found, and the closing line says so.
    const std::string inUse = DosFolder();
    for (const std::string& folder : CommandFolders())
        text += "  " + folder + (folder == inUse ? "  (in use)" : "") + "\n";
    if (inUse.empty()) text += "  (none of them exists)\n";
    return text;
}

// True only when every byte was accepted and the flush succeeded. Standard output is usually
// buffered, so an error such as a full disk may show up only at the flush.
bool WriteOut(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

// Only the first argument is looked at, and it must match exactly, letter case included: "--help"
// after a configuration file name gives None, and so does "--HELP". The count is tested before
// argv[1] is read.
InfoRequest InfoRequestOf(int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return InfoRequest::None;
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "-?") return InfoRequest::Help;
    if (first == "--version") return InfoRequest::Version;
    return InfoRequest::None;
}

std::vector<std::string> CommandFolders() {
    // The installed folder is always named; dos/ beside the binary only where it is there, as
    // in the build tree (a link to the source tree's dos/): an installed door has none.
    std::vector<std::string> folders;
    for (const std::string& folder : DosSearchFolders())
        if (folders.empty() || PathIsDirectory(folder)) folders.push_back(folder);
    return folders;
}

std::string UsageText(std::string_view programName) {
    std::string name(BaseName(programName));
    // Happens when the program was started without a name, or with one ending in a slash; the
    // usage lines would otherwise begin with a blank.
    if (name.empty()) name = "tolvanes";
    std::string text;
    text += "Usage: " + name + " CONFIGFILE [OPTION]... [ITEM]...\n";
    text += "       " + name + " -D PATH [OPTION]... [CONFIGFILE] [ITEM]...\n";
    text += "       " + name + " --help | -h | -?\n";
    text += "       " + name + " --version\n\n";
    text +=
        "Tolvane's, the classified-advertising door. The BBS starts it for one caller, in the\n"
        "door directory. CONFIGFILE is the node's configuration file, its name as typed; its\n"
        "six lines: the drop file's path, the BBS name, the sysop's first and last name, the\n"
        "port number and the locked speed for the protocol scripts.\n\n";
    text += "Options, anywhere on the command line:\n";
    text += Table(kOptions);
    text +=
        "With -D the configuration file may be left out: the options and their defaults stand\n"
        "for its lines 2 to 4, and the drop file's port and rate for lines 5 and 6.\n\n";
    text += "Items, in any order and letter case:\n";
    text += Table(kItems);
    // Table ends its last row with a newline, so the one that opens this text makes a blank line
    // between the table and the paragraph.
    text +=
        "\nWithout a kind item the end of configuration line 1 names the drop file, in any\n"
        "letter case: PCBOARD.SYS (PCBoard 14, also anything else), DOOR.SYS, CALLINFO.BBS,\n"
        "DOOR32.SYS, CHAIN.TXT (WWIV), DOORFILE.SR (Solar Realms), SFDOORS.DAT (SpitFire),\n"
        "TRIBBS.SYS (TriBBS), EXITINFO.BBS (QuickBBS, RemoteAccess; with the DORINFO1.DEF\n"
        "beside it), or another name holding DORINFO.\n\n";
    text += "The caller's line of port n, the drop file's COMn:\n";
    text += Table(kLineForms);
    text += "\nFiles in the door directory:\n";
    text += Table(kFiles);
    // Looks at the folders now, so two runs can print different text here if folders were added or
    // removed in between.
    text += "\n" + CommandFoldersLines();
    text += "\nExit code: 0 after a visit, 1 when the door could not start.\n";
    return text;
}

std::string VersionText() {
    // The first piece is made a std::string because two plain character pointers cannot be added;
    // the rest is then appended to it. The licence ends its own line, so the lone newline after it
    // leaves a blank one.
    return std::string("Tolvane's ") + kVersion + "\n" + kLicence + "\n" + CommandFoldersLines();
}

// A true result tells the caller to end the program instead of going on to start the door; false
// means that nothing was printed and start-up continues.
bool PrintInfoRequested(int argc, const char* const* argv) {
    switch (InfoRequestOf(argc, argv)) {
        case InfoRequest::Help:
            // argv[0] may be null when the program is started with an empty argument list, and a
            // string view must not be built from a null pointer, so an empty name stands in for
            // it.
            WriteOut(UsageText(argv[0] ? argv[0] : ""));
            return true;
        case InfoRequest::Version:
            WriteOut(VersionText());
            return true;
        case InfoRequest::None:
            break;
    }
    return false;
}
