// The local console: the local key poll, the screen-save file, external commands and the
// sysop's shell.
#pragma once

#include <string>
#include <string_view>

// Reads the next local key without waiting into key ("" when none; "\0" + scan code for an
// extended key); 1 when a key was read, else 0.
int LocalKeyPressed(std::string& key);
// Runs a command line through the command interpreter and returns when it ends, with its exit
// status (128 + the signal that ended it; -1 when it could not start). A shared descriptor (not
// -1) is the command's descriptor 3 (kChildSharedFile names it there). A transfer speaks on the
// caller's line (platform/run_command.h's TransferLine). What a command writes to standard error
// while the door's own is the caller's line goes to the door log, never to the caller.
int RunExternal(std::string_view command, int shared = -1, bool transfer = false);
// The sysop's interactive shell (F5), the caller told to wait.
void SysopShell();

// The screen-save file: a 7-byte header (0FDh, then segment, offset and length as
// little-endian words) followed by the 4,000 bytes of the text screen.
constexpr const char* kScreenSaveFile = "WP40.BSV";
// Writes the text screen to the screen-save file (replacing one left behind); true on success.
bool SaveLocalScreen();
// Copies the screen-save file back into the text screen, then deletes it; true when copied.
bool RestoreLocalScreen();
