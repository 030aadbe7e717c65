// The board's options of the door's command line: -D PATH (--dropfile), -N NODE (--node),
// --board NAME, --sysop "FIRST LAST" and --sysop-console, anywhere among the arguments. They are
// taken out before the rest is joined into the command tail, so that a tail without them is as it
// was.
#pragma once

#include <string>
#include <vector>

struct CommandOptions {
    bool dropFileGiven = false;
    std::string dropFile;  // -D: the drop file's path, in place of configuration line 1
    bool nodeGiven = false;
    std::string node;  // -N: the node number, in place of the drop file's
    bool boardGiven = false;
    std::string board;  // --board: the BBS name, in place of configuration line 2
    bool sysopGiven = false;
    std::string sysop;          // --sysop: "FIRST LAST", in place of configuration lines 3 and 4
    std::string missing;        // an option given last without its value ("" when none)
    bool sysopConsole = false;  // --sysop-console: the terminal is the sysop's in every visit
};

// The defaults when -D is given without a configuration file.
inline constexpr const char* kDefaultBoardName = "the BBS";
inline constexpr const char* kDefaultSysopName = "The Sysop";

// Takes the options out of args (the program's arguments after its name); the rest stays.
CommandOptions TakeCommandOptions(std::vector<std::string>& args);
// Splits "FIRST LAST" at the first blank (a single word is the first name alone).
void SplitSysopName(const std::string& name, std::string& first, std::string& last);
// True for a word that is one of the door's items (letters in upper case): with -D the first
// word is the configuration file only when it is not one.
bool IsItemWord(const std::string& upperWord);
