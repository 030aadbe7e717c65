// The drop files as boards of today write them (tests/fixtures/boards, byte for byte): CHAIN.TXT,
// DOORFILE.SR, SFDOORS.DAT, TRIBBS.SYS and EXITINFO.BBS read into the door record, their damaged
// forms refused with the place named, and the write-back of Synchronet's and ENiGMA's files in
// their own form.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "drop_file_fixture.h"
#include "setup/dropfiles/drop_file_parse.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

namespace {

std::string Board(const std::string& name) {
    return DropFixtureAt(std::string(TOLVANES_FIXTURES) + "/boards/" + name);
}

// The file with line n (1-based) replaced; the line ends stay as they were.
std::string WithLine(const std::string& file, int n, const std::string& value) {
    // With "A\r\nB\r\n", n = 2 and "X", start becomes 3 and end 4, which gives "A\r\nX\r\n". The
    // file must have a line n that ends in CR or LF: there is no check for a search that finds
    // nothing.
    size_t start = 0;
    for (int line = 1; line < n; ++line) start = file.find('\n', start) + 1;
    // Stopping at the CR as well as the LF keeps a CRLF pair whole behind the new value.
    size_t end = file.find_first_of("\r\n", start);
    return file.substr(0, start) + value + file.substr(end);
}

// The file's first n lines.
std::string FirstLines(const std::string& file, int n) {
    // The cut falls just after the nth LF, so the last line kept is complete and a parser can only
    // complain of the line after it. n must not exceed the lines in the file.
    size_t end = 0;
    for (int line = 0; line < n; ++line) end = file.find('\n', end) + 1;
    return file.substr(0, end);
}

// What the door shows and uses of a caller.
struct Caller {
    std::string userName, firstName, lastName, city;
    int securityLevel;
    Number minutes;
    int graphicsMode;
    int32_t baudRate;
    int comPort;
    Number node;
};

// Compares the record the last parser filled, so it must follow a parse directly. An empty city in
// the case means the field must still be untouched; otherwise only its beginning is compared, as
// the field is wider than the name.
void ExpectCaller(const Caller& c) {
    EXPECT_EQ(door.userName, c.userName);
    EXPECT_EQ(door.firstName, c.firstName);
    EXPECT_EQ(door.lastName, c.lastName);
    if (c.city.empty())
        EXPECT_EQ(door.city.Text(), std::string(24, '\0'));  // the format has no location
    else
        EXPECT_EQ(door.city.View().substr(0, c.city.size()), c.city);
    EXPECT_EQ(door.securityLevel, c.securityLevel);
    EXPECT_EQ(door.minutesAllowed, c.minutes);
    EXPECT_EQ(door.graphicsMode, c.graphicsMode);
    EXPECT_EQ(door.baudRate, c.baudRate);
    EXPECT_EQ(door.comPort, c.comPort);
    EXPECT_EQ(door.nodeNumber, c.node);
    // No case carries these two flags: they are expected off for all callers checked here.
    EXPECT_EQ(door.pageBell, kFlagOff);
    EXPECT_EQ(door.callerAlarm, kFlagOff);
}

TEST(BoardFiles, EachNewKindGivesTheCallerAsSynchronetWroteIt) {
    struct Case {
        const char* file;
        void (*parse)(std::string_view);
        Caller caller;
    };
    // The files describe one caller but differ by format: CHAIN.TXT gives the name in capitals,
    // DOORFILE.SR is expected to leave the security level at 0, and the minutes run from 236 to
    // 239.
    const Case cases[] = {
        // 14359 seconds left are 239 whole minutes; no location in the format.
        {"CHAIN.TXT", ParseChainTxt, {"MARY JONES", "MARY", "JONES", "", 50, 239, 1, 38400, 1, 1}},
        {"DOORFILE.SR",
         ParseDoorFileSr,
         {"Mary Jones", "Mary", "Jones", "", 0, 237, 1, 38400, 1, 1}},
        {"SFDOORS.DAT",
         ParseSfDoors,
         {"Mary Jones", "Mary", "Jones", "Portland, OR", 50, 237, 1, 38400, 1, 1}},
        {"TRIBBS.SYS",
         ParseTriBbs,
         {"Mary Jones", "Mary", "Jones", "Portland, OR", 50, 236, 1, 38400, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without the reset a parser that skipped a field could pass on the value of the row
        // before: TRIBBS.SYS expects the same city as SFDOORS.DAT.
        ResetDoorState();
        c.parse(Board(std::string("synchronet/") + c.file));
        ExpectCaller(c.caller);
    }
}

TEST(BoardFiles, FieldsBeyondTheCallerLine) {
    ResetDoorState();
    ParseChainTxt(Board("synchronet/CHAIN.TXT"));
    EXPECT_EQ(door.userRecordNumber, 3);
    EXPECT_EQ(door.pageLength, 24);
    // Only the date itself is compared, since the field may hold more than its eight characters.
    EXPECT_EQ(door.lastDateOn.Text().substr(0, 8), "12/21/26");
    EXPECT_EQ(door.dataBits, 8);

    ResetDoorState();
    ParseSfDoors(Board("synchronet/SFDOORS.DAT"));
    // Twelve NULs mean the parser did not touch the field; one filled with blanks would fail here.
    EXPECT_EQ(door.password.Text(), std::string(12, '\0'));  // never written back: not read
    // A text that was read is padded with blanks, here from 8 characters to 13, which tells it
    // apart from an untouched field of NULs.
    EXPECT_EQ(door.homePhone.Text(), "555-0102     ");
    EXPECT_EQ(door.sysopNext, kFlagOff);
    EXPECT_EQ(door.userRecordNumber, 3);

    ResetDoorState();
    ParseTriBbs(Board("synchronet/TRIBBS.SYS"));
    EXPECT_EQ(door.expertFlag.Text(), "N");
    EXPECT_EQ(door.password.Text(), std::string(12, '\0'));  // never written back: not read
    EXPECT_EQ(door.userRecordNumber, 3);
}

TEST(BoardFiles, ExitInfoAddsTimeAndSecurityToTheDorInfoBesideIt) {
    ResetDoorState();
    // The order matters: this file supplies the name, the city and the line, and the record read
    // after it must have the last word on minutes and security.
    ParseDorInfo(Board("synchronet/DORINFO1.DEF"));
    ParseExitInfo(Board("synchronet/EXITINFO.BBS"));
    // DORINFO1.DEF says 236 minutes; the record's time limit is 240.
    ExpectCaller({"MARY JONES", "MARY", "JONES", "PORTLAND, OR", 50, 240, 1, 38400, 1, 1});

    std::string record = Board("synchronet/EXITINFO.BBS");
    record[kExitInfoSecurity] = 90;
    // The limit is a two-byte word with the low byte first: 30 + 1 * 256 = 286. A reader that took
    // the first byte alone would give 30.
    record[kExitInfoTimeLimit] = 30;
    record[kExitInfoTimeLimit + 1] = 1;  // 286 minutes
    // Read without a reset, so the new values must replace the 50 and 240 that the first reading
    // left.
    ParseExitInfo(record);
    EXPECT_EQ(door.securityLevel, 90);
    EXPECT_EQ(door.minutesAllowed, 286);
}

TEST(BoardFiles, LocalCallersOfTheNewKinds) {
    struct Case {
        const char* file;
        void (*parse)(std::string_view);
        int line;
        const char* value;
    };
    // Each row changes one line that alone makes the caller local. DOORFILE.SR has two such lines,
    // tried one at a time, so a zero on either is enough.
    const Case cases[] = {
        {"CHAIN.TXT", ParseChainTxt, 15, "0"},  // line 20 is then not read
        {"DOORFILE.SR", ParseDoorFileSr, 5, "0"}, {"DOORFILE.SR", ParseDoorFileSr, 6, "0"},
        {"SFDOORS.DAT", ParseSfDoors, 5, "0"},    {"TRIBBS.SYS", ParseTriBbs, 12, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line));
        std::string file = WithLine(Board(std::string("synchronet/") + c.file), c.line, c.value);
        if (c.parse == ParseChainTxt) file = WithLine(file, 20, "KB");
        ResetDoorState();
        c.parse(file);
        // A rate of 1 with port 0 is how the door record marks a local caller.
        EXPECT_EQ(door.baudRate, 1);
        EXPECT_EQ(door.comPort, 0);
    }
    // DOORFILE.SR's -1 minutes is no limit: a day.
    ResetDoorState();
    // Only the negative value stands for no limit and becomes 24 * 60 = 1440; a plain 0 stays 0,
    // as a later test checks.
    ParseDoorFileSr(WithLine(Board("synchronet/DOORFILE.SR"), 7, "-1"));
    EXPECT_EQ(door.minutesAllowed, 1440);
}

TEST(BoardFiles, AnsiChoiceOfEachNewKind) {
    struct Case {
        const char* file;
        void (*parse)(std::string_view);
        int line;
        const char* value;
        int graphicsMode;
    };
    // The fixtures themselves have ANSI on, so the rows expecting 0 prove that the line is read.
    // The lower-case "true" and "y" must count as yes too.
    const Case cases[] = {
        {"CHAIN.TXT", ParseChainTxt, 14, "0", 0},      {"DOORFILE.SR", ParseDoorFileSr, 2, "0", 0},
        {"SFDOORS.DAT", ParseSfDoors, 10, "FALSE", 0}, {"SFDOORS.DAT", ParseSfDoors, 10, "true", 1},
        {"TRIBBS.SYS", ParseTriBbs, 6, "N", 0},        {"TRIBBS.SYS", ParseTriBbs, 6, "y", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.value);
        ResetDoorState();
        c.parse(WithLine(Board(std::string("synchronet/") + c.file), c.line, c.value));
        EXPECT_EQ(door.graphicsMode, c.graphicsMode);
    }
}

TEST(BoardFiles, DamagedFilesOfTheNewKindsNameThePlace) {
    const std::string chain = Board("synchronet/CHAIN.TXT");
    const std::string doorFile = Board("synchronet/DOORFILE.SR");
    const std::string sfDoors = Board("synchronet/SFDOORS.DAT");
    const std::string triBbs = Board("synchronet/TRIBBS.SYS");
    const std::string exitInfo = Board("synchronet/EXITINFO.BBS");
    // Each row holds a parser, the damaged bytes and the exact reason. The shortened files stop
    // one line before the last one the parser demands. An empty number is damage, not zero, and a
    // name of blanks counts as none. CHAIN.TXT is refused for its name only when both name lines
    // are empty. EXITINFO.BBS has no lines to name, so its size must match exactly, and one byte
    // too many is refused like one too few.
    const std::tuple<void (*)(std::string_view), std::string, std::string> cases[] = {
        {ParseChainTxt, FirstLines(chain, 29), "it ends before line 30"},
        {ParseChainTxt, WithLine(chain, 11, "HIGH"), "line 11 is not a number"},
        {ParseChainTxt, WithLine(chain, 16, ""), "line 16 is not a number"},
        {ParseChainTxt, WithLine(WithLine(chain, 2, ""), 3, ""), "lines 2 and 3 hold no name"},
        {ParseDoorFileSr, FirstLines(doorFile, 7), "it ends before line 8"},
        {ParseDoorFileSr, WithLine(doorFile, 7, "lots"), "line 7 is not a number"},
        {ParseSfDoors, FirstLines(sfDoors, 31), "it ends before line 32"},
        {ParseSfDoors, WithLine(sfDoors, 11, "N/A"), "line 11 is not a number"},
        {ParseSfDoors, WithLine(sfDoors, 2, " "), "line 2 holds no name"},
        {ParseTriBbs, FirstLines(triBbs, 18), "it ends before line 19"},
        {ParseTriBbs, WithLine(triBbs, 4, "X"), "line 4 is not a number"},
        {ParseExitInfo, exitInfo.substr(0, 902), "it holds 902 bytes, not 903"},
        {ParseExitInfo, exitInfo + '\0', "it holds 904 bytes, not 903"},
        {ParseExitInfo, "", "it holds 0 bytes, not 903"},
    };
    // DamageOf resets the door record before it parses, so the rows do not affect each other.
    for (const auto& [parse, bytes, reason] : cases) EXPECT_EQ(DamageOf(parse, bytes), reason);
    // Lines the door does not read may hold anything.
    EXPECT_EQ(DamageOf(ParseChainTxt, WithLine(chain, 7, "plenty")), "");
    EXPECT_EQ(DamageOf(ParseSfDoors, WithLine(sfDoors, 25, "unlimited")), "");
}

TEST(BoardFiles, ExitInfoWriteBackChangesOnlyItsTwoWords) {
    const std::string old = Board("synchronet/EXITINFO.BBS");
    ResetDoorState();
    ParseDorInfo(Board("synchronet/DORINFO1.DEF"));
    ParseExitInfo(old);
    // After the reset no time adjustment is pending, so the limit goes back as the 240 that was
    // read.
    EXPECT_EQ(RewriteExitInfo(old), old);  // a visit that changes nothing writes the same bytes

    door.timeAdjustment = 5;  // five minutes of chat given back
    door.securityLevel = 70;
    std::string expected = old;
    // 240 minutes plus the 5 given back are 245, which still fits the low byte, so the high byte
    // of the word stays as it was. The cast is there because 245 is beyond a signed char.
    expected[kExitInfoTimeLimit] = static_cast<char>(245);
    expected[kExitInfoSecurity] = 70;
    EXPECT_EQ(RewriteExitInfo(old), expected);
    // One byte short is refused on writing as on reading, before the two words could land in a
    // record of the wrong size.
    EXPECT_THROW(RewriteExitInfo(old.substr(1)), DropFileDamage);
}

// Line n of a file with its line end, "" past the end.
std::string RawLine(const std::string& file, int n) {
    // Unlike the split lines of DropFileLines, the result keeps its CR and LF, so line ends can be
    // compared too. For "a\r\nb\n" and n = 2 it is "b\n"; a last line without an end comes back as
    // it stands.
    size_t start = 0;
    for (int line = 1; line < n; ++line) {
        start = file.find('\n', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    size_t end = file.find('\n', start);
    return file.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

TEST(BoardFiles, FiftyTwoLineDoorSysComesBackWithEveryLineAndLineEnd) {
    for (const char* name :
         {"synchronet/DOOR.SYS", "synchronet/door.sys", "synchronet/DOOR.SYS.type3-52line",
          "synchronet/DOOR.SYS.dos", "enigma/DOOR.SYS", "wwiv/door.sys"}) {
        SCOPED_TRACE(name);
        const std::string old = Board(name);
        const DropFileLines before(old);
        ASSERT_EQ(before.lines.size(), 52u);
        ResetDoorState();
        ParseDoorSys(old);
        const std::string written = RewriteDoorSys(old, 200);
        const std::string_view end = LineEndOf(old);
        for (int n = 1; n <= 52; ++n) {
            SCOPED_TRACE(n);
            const std::string was = RawLine(old, n), now = RawLine(written, n);
            ASSERT_TRUE(now.ends_with(end)) << now;
            // A line ending in CRLF also ends in LF, so the check above would let a CRLF slip into
            // a file that uses LF alone.
            ASSERT_FALSE(end == "\n" && now.ends_with("\r\n")) << now;
            if (n > 31) {
                EXPECT_EQ(now, was);
            } else if (n == 18 || n == 19) {
                EXPECT_EQ(DropFileLines(now).Number(1), n == 18 ? 12000 : 200);
            } else {
                // The door's own form of the same value: numbers with their blanks, fields at
                // their full width.
                EXPECT_EQ(TextValue(DropFileLines(now).Line(1)), TextValue(before.Line(n)));
            }
        }
        // The loop looks at 52 lines only; the count catches one added behind them.
        EXPECT_EQ(DropFileLines(written).lines.size(), 52u);
    }
}

TEST(BoardFiles, SynchronetCallInfoComesBackWithItsLinesAndLineEnds) {
    const std::string old = Board("synchronet/CALLINFO.BBS");
    ResetDoorState();
    ParseCallInfo(old);
    EXPECT_EQ(door.baudRate, 38400);  // speed code 6
    const std::string written = RewriteCallInfo(old, 200);
    EXPECT_EQ(written.find('\r'), std::string::npos);  // LF alone, as the board wrote it
    const DropFileLines before(old), after(written);
    ASSERT_EQ(after.lines.size(), 36u);
    for (int n = 1; n <= 36; ++n) {
        SCOPED_TRACE(n);
        if (n == 5)
            EXPECT_EQ(after.Number(5), 200);  // minutes left
        else if (n == 19)
            EXPECT_EQ(after.Line(19), "NOVICE");
        else if (n == 27)
            EXPECT_EQ(after.Line(27), " 8");  // the data bits in the door's form
        else
            EXPECT_EQ(TextValue(after.Line(n)), TextValue(before.Line(n)));
    }
    EXPECT_EQ(BytesAfterLine(written, 28), BytesAfterLine(old, 28));
}

// A reader and the board's own file it reads.
struct Reader {
    const char* file;
    void (*parse)(std::string_view);
};
const Reader kChain{"CHAIN.TXT", ParseChainTxt}, kDoorFile{"DOORFILE.SR", ParseDoorFileSr},
    kSfDoors{"SFDOORS.DAT", ParseSfDoors}, kTriBbs{"TRIBBS.SYS", ParseTriBbs},
    kDoorSys{"DOOR.SYS", ParseDoorSys}, kDoor32{"DOOR32.SYS", ParseDoor32},
    kDorInfo{"DORINFO1.DEF", ParseDorInfo}, kCallInfo{"CALLINFO.BBS", ParseCallInfo};

// The board's file of the reader with the given lines replaced.
std::string Edited(const Reader& reader, const std::vector<std::pair<int, std::string>>& lines) {
    std::string file = Board(std::string("synchronet/") + reader.file);
    // A replacement adds or removes no lines, so the numbers in the list all refer to the board's
    // own file, in whatever order they are given.
    for (const auto& [n, value] : lines) file = WithLine(file, n, value);
    return file;
}

TEST(BoardFiles, WhereTwoLinesCouldGiveAValueTheReaderTakesTheRightOne) {
    struct Case {
        Reader reader;
        std::vector<std::pair<int, std::string>> lines;
        std::function<void()> check;
    };
    const Case cases[] = {
        // The real name, not the handle.
        {kChain,
         {{2, "SPEEDY"}, {3, "Mary Jones"}},
         [] { EXPECT_EQ(door.userName, "Mary Jones"); }},
        {kChain, {{2, "SPEEDY"}, {3, ""}}, [] { EXPECT_EQ(door.userName, "SPEEDY"); }},
        // No minutes left is no time, not the day of a caller without a limit.
        {kDoorFile, {{7, "0"}}, [] { EXPECT_EQ(door.minutesAllowed, 0); }},
        // The locked port rate over the caller's; the caller's where none is locked.
        {kSfDoors, {{5, "14400"}, {20, "38400"}}, [] { EXPECT_EQ(door.baudRate, 38400); }},
        {kSfDoors, {{5, "14400"}, {20, "0"}}, [] { EXPECT_EQ(door.baudRate, 14400); }},
        {kTriBbs, {{13, "14400"}, {14, "38400"}}, [] { EXPECT_EQ(door.baudRate, 38400); }},
        {kDoorSys, {{2, "14400"}, {5, "38400"}}, [] { EXPECT_EQ(door.baudRate, 38400); }},
        {kDoorSys, {{2, "14400"}, {5, "0"}}, [] { EXPECT_EQ(door.baudRate, 14400); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reader.file) + " line " + std::to_string(c.lines[0].first));
        ResetDoorState();
        c.reader.parse(Edited(c.reader, c.lines));
        // The checks take no arguments: they read the global door record, so they must run before
        // the next reset.
        c.check();
    }
}

TEST(BoardFiles, ANodeNumberOutsideWhatMinusNTakesIsDamage) {
    // The in-use marker names the node: one outside 0-99999 would make a marker that no node
    // could take over after a crash.
    struct Case {
        Reader reader;
        int line;
        const char* value;
        float node;  // -1: damaged
    };
    // Both limits belong to the range: 0 and 99999 are read, -1 and 100000 refused. Huge values
    // such as 1e30 are valid numbers and must be reported as out of range, not as no number.
    // DOOR.SYS may carry a fraction.
    const Case cases[] = {
        {kSfDoors, 24, "-1", -1},      {kSfDoors, 24, "1e30", -1},  {kSfDoors, 24, "99999", 99999},
        {kTriBbs, 11, "-3", -1},       {kTriBbs, 11, "1e20", -1},   {kTriBbs, 11, "0", 0},
        {kDoorSys, 4, "-1", -1},       {kDoorSys, 4, "100000", -1}, {kDoorSys, 4, "99999", 99999},
        {kDoorSys, 4, "2.5", 2.5},     {kDoor32, 11, "-1", -1},     {kDoor32, 11, "1e300", -1},
        {kDoor32, 11, "99999", 99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reader.file) + " " + c.value);
        // DamageOf leaves the parsed values in the door record, which is why the node can be
        // checked below without parsing again.
        const std::string damage = DamageOf(c.reader.parse, Edited(c.reader, {{c.line, c.value}}));
        if (c.node < 0) {
            EXPECT_EQ(damage, "the number on line " + std::to_string(c.line) + " is out of range");
        } else {
            EXPECT_EQ(damage, "");
            EXPECT_EQ(door.nodeNumber, c.node);
        }
    }
}

TEST(BoardFiles, NamesAndTextsLoseTheirControlCharactersAndKeepCp437) {
    // Escape sequences in a name would reach every caller who reads the caller's ads.
    const std::string hostile = "\x1b]0;own\x07Mary\x1b[6n \x8e\x99ller\x1b[2J\x7f\t";
    // Only the control bytes go, 0x7F and the tab among them; the printable rest of each sequence
    // stays, and so do 0x8E and 0x99, which are letters in CP437. The 23 characters left fit the
    // 24 of the city field.
    const std::string shown = "]0;ownMary[6n \x8e\x99ller[2J";
    struct Case {
        Reader reader;
        int line;
        std::function<std::string()> field;
    };
    // The city fields are padded, so those two rows compare only as many characters as the
    // expected text has.
    const Case cases[] = {
        {kChain, 3, [] { return door.userName; }},
        {kDoorFile, 8, [] { return door.userName; }},
        {kSfDoors, 2, [] { return door.userName; }},
        {kTriBbs, 2, [] { return door.userName; }},
        {kDoorSys, 10, [] { return door.userName; }},
        {kDoor32, 6, [] { return door.userName; }},
        {kDorInfo, 7, [] { return door.firstName; }},
        {kCallInfo, 1, [] { return door.userName; }},
        {kDoorSys, 11, [&] { return door.city.Text().substr(0, shown.size()); }},
        {kSfDoors, 32, [&] { return door.city.Text().substr(0, shown.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reader.file) + " line " + std::to_string(c.line));
        ResetDoorState();
        c.reader.parse(Edited(c.reader, {{c.line, hostile}}));
        EXPECT_EQ(c.field(), shown);
    }
    // PCBOARD.SYS's name field as well.
    std::string record = Board("synchronet/PCBOARD.SYS");
    // Six bytes replace six, so the record keeps its size and the fields behind the name their
    // offsets. Without the escape byte five characters remain.
    record.replace(84, 6, "\x1b[2JAl");
    ResetDoorState();
    ParsePcbSys14(record);
    EXPECT_EQ(door.userName.substr(0, 5), "[2JAl");
}

}  // namespace
