// The commands of tolvanes-ads that stream the database: list, html, feed, export, and import,
// which reads the other boards' exchange files and appends their new ads.
#pragma once

#include <string>
#include <vector>

struct StreamOptions {
    std::string output;              // -o FILE; empty: standard output
    std::string title;               // --title
    std::string link;                // --link
    std::string board;               // --board
    int count = 20;                  // --count: entries of the feed
    int max = 1000;                  // --max: ads one import may add
    bool dryRun = false;             // -n: import says what it would add
    std::vector<std::string> files;  // import's exchange files ("-": standard input)
};

constexpr int kFeedMaxCount = 1000;
constexpr int kImportMaxAds = 100000;

// True for the commands below.
bool IsStreamCommand(const std::string& name);
// Runs one of them on the database fileName; the exit code (0 done, 1 error).
int RunStreamCommand(const std::string& name, const StreamOptions& options,
                     const std::string& fileName);
