// The terminal view: draws page 0 of the video memory on the local terminal when the door is
// attended (standard input and output are terminals and not the caller's line), by difference,
// CP437 as UTF-8 and attributes as SGR. Headless, nothing is drawn. The terminal is put back as
// found at every way out.
#pragma once

#include <string_view>

// Decides attended or headless, puts an attended terminal into raw mode and registers the
// restore for every way out. Called once at start-up; safe to call again.
void ViewStart();
// True when a local terminal shows the screen.
bool ViewIsAttended();
// Draws what changed since the last draw, now (wait points and exit call this).
void ViewRefresh();
// Notes that the video memory changed; draws at most every 50 ms while output streams.
void ViewChanged();
// Rings the local terminal's bell.
void ViewBell();
// Hands the terminal to a child program in its normal mode / takes it back and redraws all.
void ViewSuspend();
void ViewResume();
// Puts the terminal back as found, leaving the last screen visible. Runs once.
void ViewStop();
// A message that ends the program: drawn locally, and headless also one line on stderr.
void ViewFatalLine(std::string_view text);
// A notice the sysop must see that does not end the program: drawn locally, and headless also
// one line on stderr.
void ViewNoticeLine(std::string_view text);
