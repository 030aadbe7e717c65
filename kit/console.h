// The local console: the local key poll, external commands and the sysop's shell.
#pragma once

#include <string>
#include <string_view>

// The next local key without waiting, "" when none ("\0" + scan code for extended keys).
std::string LocalKeyPressed();
// Runs a command line through the command interpreter and returns when it ends.
void RunExternal(std::string_view command);
// The sysop's interactive shell (F5), the caller told to wait.
void SysopShell();
