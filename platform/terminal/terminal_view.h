// The terminal view: draws page 0 of the video memory on the local terminal when the door is
// attended (standard input and output are terminals and not the caller's line), by difference,
// CP437 as UTF-8 and attributes as SGR. Headless, nothing is drawn. The terminal is put back as
// found at every way out.
#pragma once

#include <string_view>

// Decides attended or headless but leaves the terminal as it is: until ViewStart, a message
// that ends the program is a plain line at the terminal's cursor.
void ViewPrepare();
// Makes the view headless unless it has started: the terminal is then left alone.
void ViewLeaveTerminal();
// Decides attended or headless (unless ViewPrepare did), puts an attended terminal into raw
// mode, draws the whole screen and registers the restore for every way out. Safe to call again.
// A terminal smaller than 80 x 25 gets one line on stderr first, and the screen starts anyway.
void ViewStart();
// The rows of the work area (the default: all 25). At the end the rows below it are cleared and
// the cursor is left at the start of the row after its last text.
void ViewSetWorkRows(int rows);
// True when a local terminal shows the screen.
bool ViewIsAttended();
// True when no local terminal will show the screen (decided by ViewPrepare or ViewStart).
bool ViewIsHeadless();
// Draws what changed since the last draw, now (wait points and exit call this).
void ViewRefresh();
// Notes that the video memory changed; draws at most every 50 ms while output streams.
void ViewChanged();
// Rings the local terminal's bell.
void ViewBell();
// Hands the terminal to a child program in its normal mode / takes it back and redraws all.
void ViewSuspend();
void ViewResume();
// Puts the terminal back as found, leaving the last screen visible and the cursor below its
// last text. Runs once.
void ViewStop();
// A message that ends the program: drawn locally once the view has started; before that one
// plain line at the terminal's cursor in the given PC text attribute (-1: the terminal's own
// colours); headless one line on stderr.
void ViewFatalLine(std::string_view text, int attribute = -1);
// A notice the sysop must see that does not end the program: shown as ViewFatalLine shows
// its line.
void ViewNoticeLine(std::string_view text);
