// The commands of tolvanes-ads over a parsed TOLVANES.DAT: what each prints and the file's new
// bytes. Ads are numbered 1 (the oldest, first in the file) upwards; pieces that are no ad
// record have no number and are always kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_file.h"

struct CommandOutcome {
    std::string out;       // for standard output
    bool changed = false;  // bytes holds the new file
    std::string bytes;
    std::string error;  // not empty: the command failed and changed nothing
};

CommandOutcome ListAds(const AdFile& file);
// The line of list for ad number.
std::string ListLine(int number, const AdPiece& ad, std::string_view firstLine);
CommandOutcome ShowAd(const AdFile& file, int number);
CommandOutcome DeleteAds(const AdFile& file, const std::vector<int>& numbers, bool dryRun);
// Removes the ads stored more than days days before now (CalendarSeconds of the local time).
CommandOutcome ExpireAds(const AdFile& file, int days, int64_t now, bool dryRun);
// Strips the ads given (all of them when numbers is empty).
CommandOutcome StripAds(const AdFile& file, const std::vector<int>& numbers, bool dryRun);

// One line per piece that is no ad record, beginning with the prefix (the file's name) and
// naming the piece's lines.
std::string DamagedReport(const AdFile& file, const std::string& prefix);
// An ad line without its colour codes and macro words: the characters that the door shows as
// they are; a line left empty becomes one blank, so the record keeps its shape.
std::string StripCodes(std::string_view line);
// CP437 text for the sysop's terminal: UTF-8, control characters shown as ^X.
std::string TerminalText(std::string_view text);
