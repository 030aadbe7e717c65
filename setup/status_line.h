// The status line: rows 24 and 25 of the local screen.
#pragma once

// Redraws the status window from DoorState.
void DrawStatusLine();
