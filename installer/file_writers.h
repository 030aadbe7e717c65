// The two files the installer writes: the door's configuration file and the BBS start-up
// batch file, as lines of text ending in CR LF, written straight to the named file.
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
