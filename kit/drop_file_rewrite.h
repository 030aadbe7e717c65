// The drop-file formats written back: each Rewrite… builds the new contents of the drop file from
// its old contents and DoorState. minutesLeft is the caller's time left at close-down. They throw
// DropFileDamage when the old file is too short or damaged to be rewritten.
#pragma once

#include <string>
#include <string_view>

std::string RewritePcbSys14(std::string_view old);
std::string RewritePcbSys12(std::string_view old, int minutesLeft);
std::string RewriteDoorSys(std::string_view old, int minutesLeft);
std::string RewriteCallInfo(std::string_view old, int minutesLeft);
std::string RewriteDorInfo(std::string_view old, int minutesLeft);

// The two-character flag text of PCBOARD.SYS: "-1" on, "0 " off.
std::string PcbFlagText(int flag);
