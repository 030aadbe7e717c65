// The local log-in: in local mode the sysop answers a name and an ANSI question at the local
// console, and the caller record gets fixed values for everything else.
#pragma once

void LocalLogin();
