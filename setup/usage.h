// The door's own texts for the usual Linux requests: the usage (--help, -h, -?) and the version
// (--version), printed to standard output before anything else happens. The usage lists the
// command-line items and the forms of the TOLVANES_COM<n> variables from the tables in
// setup/usage.cpp: an item or variable that the door learns goes into those tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the first argument asks for.
enum class InfoRequest { None, Help, Version };
InfoRequest InfoRequestOf(int argc, const char* const* argv);

// The usage text, naming the program as it was called (programName, a path or a bare name).
std::string UsageText(std::string_view programName);
// The version text.
std::string VersionText();
// The folders where the door's child programs find the door's commands (COPY, PKZIP, the
// protocol scripts), in the order they are searched; the first that exists is used, after the
// door directory. The folder beside the binary is named only where it exists.
std::vector<std::string> CommandFolders();

// Prints the usage or the version to standard output when the first argument asks for one;
// true when it did (the program then ends with exit code 0, having touched no file).
bool PrintInfoRequested(int argc, const char* const* argv);
