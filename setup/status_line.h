// The status line: rows 24 and 25 of the local screen.
#pragma once

// Redraws the status window from DoorState.
void DrawStatusLine();
// While text streams (a display file), the rows are looked at once a clock tick instead of at
// every call; they are exact again at the first call after the stream.
void StatusLineStreaming(bool on);
