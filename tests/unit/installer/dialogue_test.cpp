// The installer's dialogue driven with scripted answers: the order of its screens, the loops
// on unexpected answers, re-editing, further nodes, write failures and the end of the input.
#include "installer/dialogue.h"

#include <gtest/gtest.h>

#include <sstream>

#include "installer_test_support.h"

namespace {

using Script = std::vector<std::string>;

// Runs the dialogue on the answers, one line each, and returns what it wrote to the screen.
std::string RunWith(const Script& answers) {
    std::string input;
    // An empty answer becomes a bare Enter. After the last answer the input ends, so a script that
    // is too short shows the dialogue an end of input instead of hanging.
    for (const std::string& answer : answers) input += answer + "\n";
    std::istringstream in(input);
    std::ostringstream out;
    // The input counts as echoed, so Ask adds no line ends of its own to the output.
    Console console{in, out, true, false};
    RunInstaller(console);
    return out.str();
}

Script Concat(std::initializer_list<Script> parts) {
    Script all;
    for (const Script& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A short name for a screen: its section title, or its first line; summary page 1 and 2
// are told apart by their prompts.
std::string ScreenName(const std::string& screen) {
    std::istringstream lines(screen);
    std::vector<std::string> first;
    // The count is tested before reading, so at most five lines are taken, and a shorter screen
    // simply yields fewer.
    for (std::string line; first.size() < 5 && std::getline(lines, line);) first.push_back(line);
    std::string name = first.empty() ? "" : first[0];
    // A screen with a ruled heading has the rule on its third line and the section title on its
    // fifth; any other screen goes by its first line.
    if (first.size() == 5 && first[2].starts_with("____")) name = first[4];
    // For a blank name the search gives npos, and erasing that many characters leaves it empty.
    name.erase(0, name.find_first_not_of(' '));
    if (name == "(CONFIGURATION SUMMARY)") {
        name += screen.find("Press [ENTER]") != std::string::npos ? " 1" : " 2";
    }
    return name;
}

std::vector<std::string> ScreenNames(const std::string& output) {
    std::vector<std::string> names;
    for (const std::string& screen : Screens(output)) names.push_back(ScreenName(screen));
    return names;
}

// Each test gets its own scratch directory. The two helpers list answers in the order the dialogue
// asks for them, so a new question there needs a new entry here, or the later answers slip by one.
class InstallerDialogue : public ::testing::Test {
protected:
    // The seven configuration answers for a file in the scratch directory.
    Script ConfigAnswers(const std::string& file, const std::string& board) const {
        // The first answer is the path of the configuration file itself and isn't written into it;
        // the other six become its lines.
        return {dir / file, "C:\\PCB\\PCBOARD.SYS", board, "Sam", "Sysop", "1", "0"};
    }
    // The four batch answers for a file in the scratch directory.
    Script BatchAnswers(const std::string& file, const std::string& start) const {
        return {dir / file, "C:\\BBS\\TOLVANES", "C:\\BBS", start};
    }
    ScratchDirectory dir;
};

TEST_F(InstallerDialogue, WalksItsScreensThroughLoopsReEditsAndASecondNode) {
    // Two Enters pass the three opening screens. "yes" and " Y" aren't accepted at the title,
    // which is shown again until "y". "x" repeats the second summary page, "R" returns to the
    // configuration questions and "r" to the batch questions. "C" goes on in either letter case,
    // "Y" after saving starts another node, and "maybe" and "no" only repeat their screens.
    const Script script = Concat({
        {"", "", "yes", " Y", "y"},
        ConfigAnswers("FIRST.CFG", "First Try"),
        {"", "x", "R"},
        ConfigAnswers("NODE1.CFG", "Board One"),
        {"", "c"},
        BatchAnswers("FIRST.BAT", "FIRST"),
        {"r"},
        BatchAnswers("NODE1.BAT", ""),
        {"C", "Y"},
        ConfigAnswers("NODE2.CFG", "Board Two"),
        {"", "C"},
        BatchAnswers("NODE2.BAT", " "),
        {"maybe", "C", "no", "n"},
    });
    const std::string output = RunWith(script);
    const std::vector<std::string> expected = {
        "Kestrun Version 1.0 - looking over its own program file . . .",
        "W e l c o m e   T o   T o l v a n e ' s !",
        "time at all, the installation process will create the required configuration",
        "Kestrun Version 1.0 - Door Installer",
        "Kestrun Version 1.0 - Door Installer",
        "Kestrun Version 1.0 - Door Installer",
        "(CONFIGURATION SETUP)",
        "(CONFIGURATION SUMMARY) 1",
        "(CONFIGURATION SUMMARY) 2",
        "(CONFIGURATION SUMMARY) 2",
        "(CONFIGURATION SETUP)",
        "(CONFIGURATION SUMMARY) 1",
        "(CONFIGURATION SUMMARY) 2",
        "(BATCH FILE SETUP)",
        "(BATCH FILE SETUP SUMMARY)",
        "(BATCH FILE SETUP)",
        "(BATCH FILE SETUP SUMMARY)",
        "(SAVE SETUP)",
        "(INSTALLATION COMPLETE)",
        "(CONFIGURATION SETUP)",
        "(CONFIGURATION SUMMARY) 1",
        "(CONFIGURATION SUMMARY) 2",
        "(BATCH FILE SETUP)",
        "(BATCH FILE SETUP SUMMARY)",
        "(BATCH FILE SETUP SUMMARY)",
        "(SAVE SETUP)",
        "(INSTALLATION COMPLETE)",
        "(INSTALLATION COMPLETE)",
        "Thank you for using Kestrun, we hope you found this utility to make",
    };
    EXPECT_EQ(ScreenNames(output), expected);

    // Re-editing the batch answers kept the re-edited configuration answers.
    EXPECT_EQ(ReadBytes(dir / "NODE1.CFG"),
              "C:\\PCB\\PCBOARD.SYS\r\nBoard One\r\nSam\r\nSysop\r\n1\r\n0\r\n");
    // The batch file names NODE1.CFG, the path from the second round of answers. The start answer
    // was empty, so nothing follows the last CD.
    EXPECT_EQ(ReadBytes(dir / "NODE1.BAT"),
              "@ECHO OFF\r\nCD C:\\BBS\\TOLVANES\r\nTOLVANES " + (dir / "NODE1.CFG") +
                  "\r\nIF EXIST TOLVANES.TXT DEL TOLVANES.TXT\r\n"
                  "IF EXIST TOLVANES.ZIP DEL TOLVANES.ZIP\r\n"
                  "IF EXIST TOLVANES.TMP DEL TOLVANES.TMP\r\nCD C:\\BBS\r\n");
    EXPECT_EQ(ReadBytes(dir / "NODE2.CFG"),
              "C:\\PCB\\PCBOARD.SYS\r\nBoard Two\r\nSam\r\nSysop\r\n1\r\n0\r\n");
    // A single space isn't empty, so it gets a line of its own.
    EXPECT_TRUE(ReadBytes(dir / "NODE2.BAT").ends_with("\r\nCD C:\\BBS\r\n \r\n"));
    // Answers that were re-edited before saving never reached a file.
    EXPECT_FALSE(std::filesystem::exists(dir / "FIRST.CFG"));
    EXPECT_FALSE(std::filesystem::exists(dir / "FIRST.BAT"));
    EXPECT_TRUE(WithoutColours(output).ends_with("configuration.\n"));
}

TEST_F(InstallerDialogue, NoAtTheTitleClosesWithoutWritingAnything) {
    const std::vector<std::string> names = ScreenNames(RunWith({"", "", "N"}));
    // Three opening screens, the title and the farewell.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names.back(), "Thank you for using Kestrun, we hope you found this utility to make");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(InstallerDialogue, AFileThatCannotBeWrittenIsNamedOnTheSaveAndCompletionScreens) {
    // The parent directories don't exist, so opening this file fails, while the batch file's path
    // below is good.
    const std::string badPath = dir / "no/such/dir/NODE.CFG";
    Script config = ConfigAnswers("unused", "Board");
    config[0] = badPath;
    const std::string output = RunWith(
        Concat({{"", "", "Y"}, config, {"", "C"}, BatchAnswers("NODE.BAT", ""), {"C", "N"}}));
    const std::string failure =
        "Could not write the configuration file " + badPath + ": No such file or directory\n";
    const std::vector<std::string> screens = Screens(output);
    // The indexes below subtract from an unsigned size, which would wrap round if there were too
    // few screens. The last three are save, completion and farewell.
    ASSERT_GE(screens.size(), 3u);
    const std::string& save = screens[screens.size() - 3];
    EXPECT_NE(save.find("Creating Tolvane's configuration file  : " + badPath + "\n" + failure +
                        "\nCreating Tolvane's start up batch file : " + (dir / "NODE.BAT")),
              std::string::npos)
        << save;
    EXPECT_NE(screens[screens.size() - 2].find(failure), std::string::npos);
    // Once on the save screen and once on the completion screen.
    EXPECT_EQ(CountOf(output, "Could not write"), 2);
    // A failed configuration file doesn't stop the batch file from being written. The first line
    // is nine characters plus CR LF, hence 11.
    EXPECT_EQ(ReadBytes(dir / "NODE.BAT").substr(0, 11), "@ECHO OFF\r\n");
}

TEST_F(InstallerDialogue, ThePortAndTheSpeedAreAskedAgainUntilTheyAreNumbers) {
    // The door hands these two lines to the protocol scripts: no shell text may get there.
    Script config = ConfigAnswers("NODE.CFG", "Board");
    config.erase(config.begin() + 5, config.end());
    const Script port = {"2; touch PWNED #", "", "-1", "2"};
    const Script speed = {"38400 ", "$(reboot)", "38400"};
    const std::string output = RunWith(Concat(
        {{"", "", "Y"}, config, port, speed, {"", "C"}, BatchAnswers("NODE.BAT", ""), {"C", "N"}}));
    EXPECT_EQ(CountOf(output, "Please answer with a number: digits only."), 5);
    EXPECT_EQ(ReadBytes(dir / "NODE.CFG"),
              "C:\\PCB\\PCBOARD.SYS\r\nBoard\r\nSam\r\nSysop\r\n2\r\n38400\r\n");
}

TEST_F(InstallerDialogue, EndOfInputAnywhereEndsTheProgramInOrder) {
    const Script full = Concat({{"", "", "Y"},
                                ConfigAnswers("NODE.CFG", "Board"),
                                {"", "C"},
                                BatchAnswers("NODE.BAT", "BOARD"),
                                {"C", "N"}});
    // The script is cut after 0 to 17 of its 18 answers, so the input runs out at each question in
    // turn.
    for (size_t given = 0; given < full.size(); ++given) {
        const Script part(full.begin(), full.begin() + given);
        const std::string output = RunWith(part);
        // However early the input ends, the farewell is shown and the colours are reset last.
        EXPECT_TRUE(output.ends_with("configuration.\n\x1b[0;37;40m\x1b[0m"))
            << given << " answers";
        // A configuration is open from the accepted title, answer 3, up to the "C" that saves it.
        // That is 3 + 7 + 2 + 4 + 1 = 17, so 3 to 16 answers give the message; with 17 the files
        // are saved and only the question about another node is left.
        const bool midPass = given >= 3 && given < 3 + 7 + 2 + 4 + 1;
        EXPECT_EQ(
            output.find("Input ended before this configuration was saved") != std::string::npos,
            midPass)
            << given << " answers";
    }
}

}  // namespace
