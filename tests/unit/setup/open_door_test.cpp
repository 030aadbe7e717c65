// The command-line items and the drop-file kind of start-up.
#include "setup/open_door.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "setup/command_options.h"
#include "setup/dropfiles/drop_file_formats.h"

namespace {

// The name of the kind a command line chose, "" for none.
std::string KindText(const std::optional<DropFileKind>& kind) {
    return kind ? std::string(DropFileKindName(*kind)) : "";
}

TEST(CommandItems, FoundAnywhereInTheTailAndALaterKindWins) {
    // The irq and addr fields hold the whole item as typed, key included, such as IRQ=5. A locked
    // rate of 0 stands for none, which is also the result of LOCKED: with no digits after it.
    struct Case {
        std::string tail;
        std::string irq, addr;
        bool ps2;
        int32_t locked;
        std::string kind;
        bool network;
    };
    // The winning kind is not the one written last in the tail: WILDCAT RBBS PCB121 gives WILDCAT,
    // the first word there.
    const Case cases[] = {
        {"", "", "", false, 0, "", false},
        {"LOCAL", "", "", false, 0, "LOCAL", false},
        {"IRQ=5 ADDR=&H2E8", "IRQ=5", "ADDR=&H2E8", false, 0, "", false},
        {"ADDR=&H2E8 IRQ=5 PS2", "IRQ=5", "ADDR=&H2E8", true, 0, "", false},
        {"LOCKED:38400 DOORSYS", "", "", false, 38400, "DOORSYS", false},
        {"LOCKED:", "", "", false, 0, "", false},
        {"DOORSYS LOCAL", "", "", false, 0, "DOORSYS", false},  // the table's order decides
        {"WILDCAT RBBS PCB121", "", "", false, 0, "WILDCAT", false},
        {"PCB122 NETWORK", "", "", false, 0, "PCB122", true},
        {"XPS2Y", "", "", true, 0, "", false},  // a plain substring search
    };
    for (const Case& c : cases) {
        // ParseCommandItems takes the items it finds out of the string it is given, so it works on
        // a copy and c.tail stays whole for the messages.
        std::string tail = c.tail;
        CommandItems items = ParseCommandItems(tail);
        EXPECT_EQ(items.irqItem, c.irq) << c.tail;
        EXPECT_EQ(items.addrItem, c.addr) << c.tail;
        EXPECT_EQ(items.ps2, c.ps2) << c.tail;
        EXPECT_EQ(items.lockedBaud, c.locked) << c.tail;
        EXPECT_EQ(KindText(items.kind), c.kind) << c.tail;
        EXPECT_EQ(items.network, c.network) << c.tail;
    }
}

TEST(CommandItems, Door32ComesLastAndRawSocketIsAnItemOfItsOwn) {
    const std::pair<std::string, std::string> cases[] = {
        {"DOOR32", "DOOR32"}, {"DOOR32 DOORSYS", "DOOR32"}, {"RAWSOCKET DOOR32", "DOOR32"}};
    for (const auto& [given, kind] : cases) {
        std::string tail = given;
        CommandItems items = ParseCommandItems(tail);
        EXPECT_EQ(KindText(items.kind), kind) << given;
        // The expected flag is worked out from the text itself, so RAWSOCKET DOOR32 must give both
        // the flag and the kind.
        EXPECT_EQ(items.rawSocket, given.find("RAWSOCKET") != std::string::npos) << given;
    }
    // UTF8=AUTO is an item of its own, UTF8 beside it another.
    for (const auto& [given, utf8, automatic] :
         {std::tuple{"UTF8=AUTO", false, true}, std::tuple{"UTF8", true, false},
          std::tuple{"UTF8 UTF8=AUTO", true, true}}) {
        std::string tail = given;
        CommandItems found = ParseCommandItems(tail);
        EXPECT_EQ(found.utf8, utf8) << given;
        EXPECT_EQ(found.utf8Auto, automatic) << given;
        // UTF8 is also the start of UTF8=AUTO. If it were looked for first, UTF8=AUTO would set
        // utf8 and leave =AUTO behind; this check and the two above would catch that. An empty
        // tail passes as well as one of blanks.
        EXPECT_EQ(tail.find_first_not_of(' '), std::string::npos) << given;
    }
    std::string both = "TELNET RAWSOCKET";
    CommandItems items = ParseCommandItems(both);
    EXPECT_TRUE(items.telnet);
    EXPECT_TRUE(items.rawSocket);
    // Items are cut out without the blanks around them, so the one blank between the two words is
    // what remains.
    EXPECT_EQ(both, " ");
    // Linux boards write DOOR32.SYS in either case.
    EXPECT_EQ(KindFromDropFilePath("/bbs/temp/node1/door32.sys"), DropFileKind::Door32);
    // A path with backslashes has to work on Linux too, where they are ordinary characters in a
    // file name.
    EXPECT_EQ(KindFromDropFilePath("C:\\BBS\\DOOR32.SYS"), DropFileKind::Door32);
}

TEST(CommandItems, KindFromLineOneIsTheNameEndingInAnyLetterCase) {
    // PCB14 is also the answer for a path that matches nothing, such as ANYTHING or a name with
    // .bak or .old after the known ending. Getting PCB14 therefore does not show that PCBOARD.SYS
    // was named.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\PCB\\PCBOARD.SYS", "PCB14"},
        {"C:\\BBS\\DOOR.SYS", "DOORSYS"},
        {"C:\\WC\\CALLINFO.BBS", "WILDCAT"},
        {"C:\\RBBS\\DORINFO1.DEF", "RBBS"},
        {"c:\\pcb\\pcboard.sys", "PCB14"},
        {"/bbs/node1/door.sys", "DOORSYS"},
        {"/bbs/node1/callinfo.bbs", "WILDCAT"},
        {"/bbs/node1/dorinfo1.def", "RBBS"},
        {"/bbs/node1/Door.Sys", "DOORSYS"},
        {"/bbs/node1/DOOR.SYS", "DOORSYS"},
        {"/bbs/door.sys.bak", "PCB14"},
        {"ANYTHING", "PCB14"},
        {"/sbbs/node1/CHAIN.TXT", "CHAINTXT"},
        {"/wwiv/temp1/chain.txt", "CHAINTXT"},
        {"/sbbs/node1/DOORFILE.SR", "DOORFILESR"},
        {"/bbs/doorfile.sr", "DOORFILESR"},
        {"/sbbs/node1/SFDOORS.DAT", "SFDOORS"},
        {"/bbs/SfDoors.Dat", "SFDOORS"},
        {"/sbbs/node1/TRIBBS.SYS", "TRIBBS"},
        {"/bbs/tribbs.sys", "TRIBBS"},
        {"/sbbs/node1/EXITINFO.BBS", "EXITINFO"},
        {"/bbs/exitinfo.bbs", "EXITINFO"},
        {"/bbs/dorinfo/CHAIN.TXT", "CHAINTXT"},  // the ending wins over DORINFO in a folder
        {"/bbs/chain.txt.old", "PCB14"},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(DropFileKindName(KindFromDropFilePath(path)), kind) << path;
}

TEST(CommandOptions, TakenOutAnywhereTheRestLeftInOrder) {
    struct Case {
        std::vector<std::string> args, rest;
        std::string drop, node, board, sysop, missing;
    };
    // An option takes the next argument as its value, or the text after an equals sign. In the
    // second-last case -N is the last argument and has no value: it is still taken out of the
    // list, and is reported in missing as it was typed.
    const Case cases[] = {
        {{"NODE1.CFG", "LOG"}, {"NODE1.CFG", "LOG"}, "", "", "", "", ""},
        {{"-D", "/sbbs/node1/DOOR32.SYS", "-N", "3"},
         {},
         "/sbbs/node1/DOOR32.SYS",
         "3",
         "",
         "",
         ""},
        {{"ALL.CFG", "--dropfile", "/d/door.sys", "UTF8", "--node", "12"},
         {"ALL.CFG", "UTF8"},
         "/d/door.sys",
         "12",
         "",
         "",
         ""},
        {{"--dropfile=/d/x y.sys", "--board", "The Demo Board", "--sysop", "Sam Sysop", "LOG"},
         {"LOG"},
         "/d/x y.sys",
         "",
         "The Demo Board",
         "Sam Sysop",
         ""},
        {{"NODE1.CFG", "-N"}, {"NODE1.CFG"}, "", "", "", "", "-N"},
        {{"-d", "x", "-n"}, {"-d", "x", "-n"}, "", "", "", "", ""},  // letters as the options are
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The call shortens args in place, leaving what is not an option for later steps. The
        // options themselves come back only in the result.
        const CommandOptions o = TakeCommandOptions(args);
        EXPECT_EQ(args, c.rest);
        EXPECT_EQ(o.dropFile, c.drop);
        // None of the cases gives a drop file with an empty value, so a non-empty c.drop is enough
        // to tell whether the option was there.
        EXPECT_EQ(o.dropFileGiven, !c.drop.empty());
        EXPECT_EQ(o.node, c.node);
        EXPECT_EQ(o.board, c.board);
        EXPECT_EQ(o.sysop, c.sysop);
        EXPECT_EQ(o.missing, c.missing);
    }
}

TEST(CommandOptions, SysopNameSplitsAtTheFirstBlankAndItemWordsAreKnown) {
    std::string first, last;
    SplitSysopName("  Sam  van Sysop ", first, last);
    EXPECT_EQ(first, "Sam");
    EXPECT_EQ(last, "van Sysop");
    // The same two strings are used again on purpose: last still holds "van Sysop" from the call
    // above and must be emptied when the name is a single word.
    SplitSysopName("Sam", first, last);
    EXPECT_EQ(first, "Sam");
    EXPECT_EQ(last, "");
    for (const char* word :
         {"LOCAL", "DOOR32", "TELNET", "RAWSOCKET", "UTF8", "LOG", "LOG=X.LOG", "LOCKED:38400",
          "IRQ=4", "ADDR=&H3F8", "MULTINODE", "SAFEADS", "UTF8=AUTO"})
        EXPECT_TRUE(IsItemWord(word)) << word;
    // IsItemWord judges the whole word, unlike the substring search in ParseCommandItems.
    // LOCAL.CFG and DOOR32.SYS begin with item names but are file names, and must not be taken for
    // items.
    for (const char* word : {"NODE1.CFG", "LOCAL.CFG", "TOLVANES.CFG", "DOOR32.SYS", ""})
        EXPECT_FALSE(IsItemWord(word)) << word;
}

}  // namespace
