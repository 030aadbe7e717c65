// Ad records as the door stores them in TOLVANES.DAT, for the tests of tolvanes-ads.
#pragma once

#include <string>
#include <vector>

inline const std::string kRule(70, '=');

// One stored record: rule, heading, rule, the lines, rule, each line ended by end.
inline std::string Record(const std::string& heading, const std::vector<std::string>& lines,
                          const std::string& end = "\r\n") {
    std::string out = end + kRule + end + heading + end + kRule + end;
    for (const std::string& line : lines) out += line + end;
    return out + kRule + end;
}
