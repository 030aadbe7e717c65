// The configuration and batch file lines and their writing with CR LF.
#include "installer/file_writers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "installer_test_support.h"

namespace {

// Turns one set of sample answers into the lines of the configuration file, the batch file and the
// start script, and checks them as lists, as bytes on disk and as file modes. The line builders
// only return text; the writers take a path and lines, and return an empty string on success or
// the reason for a failure. Tests that touch the disk work in a scratch directory of their own.
InstallerAnswers SampleAnswers() {
    InstallerAnswers a;
    a.configPath = "NODE1.CFG";
    a.dropFilePath = "C:\\PCB\\PCBOARD.SYS";
    a.boardName = "The Board, Inc.";
    a.sysopFirstName = "Sam";
    a.sysopLastName = "Sysop";
    a.protocolPort = "2";
    a.protocolSpeed = "38400";
    a.batchPath = "DOOR1.BAT";
    a.doorDirectory = "C:\\BBS\\TOLVANES";
    a.bbsDirectory = "C:\\BBS";
    a.bbsStartBatch = "BOARD";
    return a;
}

TEST(ConfigFile, HoldsTheSixAnswersInDoorOrder) {
    EXPECT_EQ(ConfigFileLines(SampleAnswers()),
              (TextLines{"C:\\PCB\\PCBOARD.SYS", "The Board, Inc.", "Sam", "Sysop", "2", "38400"}));
}

TEST(BatchFile, EighthLineOnlyForANonEmptyBbsBatchName) {
    struct Case {
        std::string bbsStartBatch;
        size_t lines;
    };
    // The name isn't trimmed: a single space counts as a name and gives an eighth line, while an
    // empty one gives seven.
    for (const Case& c : {Case{"", 7}, Case{" ", 8}, Case{"BOARD", 8}}) {
        InstallerAnswers a = SampleAnswers();
        a.bbsStartBatch = c.bbsStartBatch;
        const TextLines lines = BatchFileLines(a);
        ASSERT_EQ(lines.size(), c.lines) << "'" << c.bbsStartBatch << "'";
        EXPECT_EQ(TextLines(lines.begin(), lines.begin() + 7),
                  (TextLines{"@ECHO OFF", "CD C:\\BBS\\TOLVANES", "TOLVANES NODE1.CFG",
                             "IF EXIST TOLVANES.TXT DEL TOLVANES.TXT",
                             "IF EXIST TOLVANES.ZIP DEL TOLVANES.ZIP",
                             "IF EXIST TOLVANES.TMP DEL TOLVANES.TMP", "CD C:\\BBS"}));
        if (c.lines == 8) {
            EXPECT_EQ(lines[7], c.bbsStartBatch);
        }
    }
}

TEST(WriteTextLines, WritesCrLfLinesAndEmptiesALongerFile) {
    ScratchDirectory dir;
    const std::string path = dir / "OUT.CFG";
    // The longer file is written first so that any of its bytes left behind by the second write
    // would show in the comparison.
    ASSERT_EQ(WriteTextLines(path, {"a much longer first line", "b", "c", "d"}), "");
    ASSERT_EQ(WriteTextLines(path, {"x > y & z | w; $(touch pwned)", "", " "}), "");
    EXPECT_EQ(ReadBytes(path), "x > y & z | w; $(touch pwned)\r\n\r\n \r\n");
    // The shell characters are plain text to the writer. Had the text been run as a command, a
    // file of this name would appear here or in the working directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(WriteTextLines, ReportsWhyAFileCannotBeWritten) {
    ScratchDirectory dir;
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "missing/OUT.CFG", "No such file or directory"},
        {dir.path().string(), "Is a directory"},
        {"", "no file name was given"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteTextLines(c.path, {"line"}), c.reason) << c.path;
    }
}

// The mode a fresh start script gets under a umask.
mode_t ScriptModeUnder(mode_t mask) {
    ScratchDirectory dir;
    const std::string path = dir / "NODE1.sh";
    // The umask belongs to the whole process, so it is put back straight after the write, before
    // anything else creates files.
    const mode_t old = umask(mask);
    const std::string reason = WriteScriptLines(path, StartScriptLines(SampleAnswers()));
    umask(old);
    EXPECT_EQ(reason, "");
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    return st.st_mode & 07777;
}

TEST(StartScript, IsMode0755UnderTheUsualUmaskAndRunnableUnderAStrictOne) {
    EXPECT_EQ(ScriptModeUnder(022), 0755u);
    // 0133 takes every execute bit away from the fresh file: the script still gets them where
    // it may be read, and nobody else may write it.
    EXPECT_EQ(ScriptModeUnder(0133), 0755u);
    // 077 leaves group and others no read permission, so they get no execute bit either.
    EXPECT_EQ(ScriptModeUnder(077), 0700u);
}

TEST(StartScript, EndsInExecOfTheDoorWithTheBoardsArguments) {
    const TextLines lines = StartScriptLines(SampleAnswers());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "#!/bin/sh");
    // Single quotes keep the backslashes as they are, and "--" lets a directory name begin with a
    // dash. If the change of directory fails, the script stops before the door is started.
    EXPECT_EQ(lines[lines.size() - 2], "cd -- 'C:\\BBS\\TOLVANES' || exit 1");
    EXPECT_EQ(lines.back(), "exec tolvanes 'NODE1.CFG' \"$@\"");
}

TEST(StartFilePaths, ABatchNameEndingInShInAnyLetterCaseIsTheScriptsName) {
    struct Case {
        std::string answer, batch, script;
    };
    // An answer ending in .sh keeps its spelling for the script and gets .BAT for the batch file.
    // Only the end of the file name counts: the .sh in /bbs.sh/NODE1 is ignored, and .SHX is an
    // ordinary extension, replaced for the script.
    const Case cases[] = {
        {"NODE1.BAT", "NODE1.BAT", "NODE1.sh"},
        {"node1.sh", "node1.BAT", "node1.sh"},
        {"NODE1.SH", "NODE1.BAT", "NODE1.SH"},
        {"/bbs/Node1.sH", "/bbs/Node1.BAT", "/bbs/Node1.sH"},
        {"/bbs.sh/NODE1", "/bbs.sh/NODE1", "/bbs.sh/NODE1.sh"},
        {"NODE1.SHX", "NODE1.SHX", "NODE1.sh"},
    };
    for (const Case& c : cases) {
        const StartFilePaths paths = StartFilePathsOf(c.answer);
        EXPECT_EQ(paths.batch, c.batch) << c.answer;
        EXPECT_EQ(paths.script, c.script) << c.answer;
    }
}

}  // namespace
