// The files the installer writes: the door's configuration file and the BBS start-up batch
// file, as lines of text ending in CR LF, written straight to the named file; and beside the
// batch file a start script that a Linux board can run (LF line ends, executable).
#pragma once

#include <string>
#include <vector>

#include "installer/answers.h"

using TextLines = std::vector<std::string>;

// The six configuration lines: drop file, BBS name, sysop's first and last name, port, speed.
TextLines ConfigFileLines(const InstallerAnswers& answers);

// The start-up batch lines: seven, and an eighth with the BBS's own batch name when given.
TextLines BatchFileLines(const InstallerAnswers& answers);

// Creates or empties the file and writes the lines with CR LF. Returns an empty text on
// success, else the reason it failed.
std::string WriteTextLines(const std::string& path, const TextLines& lines);

// Where the batch file and the start script go: the batch file at the answer and the script
// beside it with the same base name and ".sh"; an answer that already ends in ".sh" is the
// script's name, and the batch file then takes ".BAT" in its place.
struct StartFilePaths {
    std::string batch;
    std::string script;
};
StartFilePaths StartFilePathsOf(const std::string& batchPath);

// The text as one word of the shell: in single quotes, each quote written as '\''.
std::string ShellQuoted(const std::string& text);

// The start script: to the door directory (or exit 1), then the door in the shell's place with
// the configuration file and the script's own arguments. The BBS directory and the BBS's own
// start-up command stay the DOS batch file's: a Linux board waits for the door and goes on by
// itself. Every answer in it is a quoted word.
TextLines StartScriptLines(const InstallerAnswers& answers);

// Creates or empties the file, writes the lines with LF and makes the file executable for those
// who may read it. Returns an empty text on success, else the reason it failed.
std::string WriteScriptLines(const std::string& path, const TextLines& lines);
