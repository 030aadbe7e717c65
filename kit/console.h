// The local console: the local key poll, external commands and the sysop's shell.
#pragma once

#include <string>
#include <string_view>

// Reads the next local key without waiting into key ("" when none; "\0" + scan code for an
// extended key); 1 when a key was read, else 0.
int LocalKeyPressed(std::string& key);
// Runs a command line through the command interpreter and returns when it ends.
void RunExternal(std::string_view command);
// The sysop's interactive shell (F5), the caller told to wait.
void SysopShell();
