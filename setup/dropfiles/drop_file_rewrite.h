// The drop-file formats written back: each Rewrite… builds the new contents of the drop file from
// its old contents and DoorState. minutesLeft is the caller's time left at close-down. They throw
// DropFileDamage when the old file is too short or damaged to be rewritten.
#pragma once

#include <string>
#include <string_view>

// PCBOARD.SYS 14: flags, sysop flag, password, credit minutes and the carried number.
std::string RewritePcbSys14(std::string_view old);
// PCBOARD.SYS 12: flags, sysop flag and the seconds left.
std::string RewritePcbSys12(std::string_view old, int minutesLeft);
// The text formats keep each line's own line end (LF alone or CR LF).
// DOOR.SYS: 31 lines; the file's lines after the 31st as they were.
std::string RewriteDoorSys(std::string_view old, int minutesLeft);
// CALLINFO.BBS: lines 1-28 from the visit, line 11 and lines 29 on as the file had them.
std::string RewriteCallInfo(std::string_view old, int minutesLeft);
// DORINFOx.DEF: 12 lines; the file's lines after the 12th are not kept.
std::string RewriteDorInfo(std::string_view old, int minutesLeft);

// EXITINFO.BBS: the security level and the time limit (plus timeAdjustment); every other byte
// as it was.
std::string RewriteExitInfo(std::string_view old);

// The two-character flag text of PCBOARD.SYS: "-1" on, "0 " off.
std::string PcbFlagText(int flag);
