// The local log-in: in local mode the sysop answers a name and an ANSI question at the local
// console, and the caller record gets fixed values for everything else.
#pragma once

#include <string>

void LocalLogin();

// Ends the start-up with "Local mode needs the local keyboard of a terminal!" when nobody can
// type at the local keyboard (the door is headless): a local visit could never go on.
void RequireLocalKeyboard();
