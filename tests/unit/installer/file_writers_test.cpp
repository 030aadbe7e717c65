// The configuration and batch file lines and their writing with CR LF.
#include "installer/file_writers.h"

#include <gtest/gtest.h>

#include "installer_test_support.h"

namespace {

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
    ASSERT_EQ(WriteTextLines(path, {"a much longer first line", "b", "c", "d"}), "");
    ASSERT_EQ(WriteTextLines(path, {"x > y & z | w; $(touch pwned)", "", " "}), "");
    EXPECT_EQ(ReadBytes(path), "x > y & z | w; $(touch pwned)\r\n\r\n \r\n");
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

}  // namespace
