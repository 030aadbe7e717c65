// A private work directory beside the shared files: made with a unique name in one step, so
// that processes on one machine or on several sharing the directory never get the same one,
// and removed with the plain files in it when the program ends (also on a hard stop).
#pragma once

#include <string>

// Makes a directory named prefix + six unique letters or digits (mode 0700) in the working
// directory; its name in name. False when it could not be made.
bool WorkDirectoryMake(const std::string& prefix, std::string& name);
// Removes the directory with the plain files in it when the program ends (a subdirectory
// keeps it there); one directory at a time.
void WorkDirectoryRemoveAtProgramEnd(const std::string& name);
