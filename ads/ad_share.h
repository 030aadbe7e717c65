// Ads shared between boards: the exchange form (one JSON object a line, Unicode text), the
// stable id of an ad, and the FROM name of an ad imported from another board, which carries the
// board's name: "AUTHOR (from BOARD)". Stored text is CP437; the exchange form is UTF-8 without
// control characters, the colour codes and macro words kept as typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_stream.h"

constexpr size_t kShareMaxName = 40;   // characters of an author or a board name
constexpr size_t kShareMaxLine = 70;   // characters of an ad line, as the door's editor
constexpr size_t kShareMaxLines = 10;  // lines of an ad, as the door's editor

struct SharedAd {
    std::string id;                  // 32 hexadecimal digits, AdId of the rest
    std::string board;               // UTF-8
    std::string author;              // UTF-8
    std::string date;                // local time as stored, "2026-12-20T14:05:09"
    std::vector<std::string> lines;  // UTF-8
};

// Who wrote a stored ad and on which board: an imported ad's FROM name is split.
struct AdOrigin {
    bool imported = false;
    std::string_view author;  // CP437, as stored
    std::string_view board;   // CP437; empty for the board's own ads
};
AdOrigin OriginOf(std::string_view from);

// The stable id: from the board's name, the author, the date and the lines of the exchange
// form, so that every export of the ad, on any board, gives it the same id.
std::string AdId(const SharedAd& ad);
// The id as an Atom/URN identifier, "urn:uuid:..." (a name-based UUID, version 8).
std::string AdUrn(std::string_view hexId);
// The same for any text (the feed's own id).
std::string TextUrn(std::string_view text);

// CP437 text as UTF-8 without control characters (as SAFEADS shows them).
std::string SharedText(std::string_view cp437);
// The exchange form of a stored ad as board's own: false with the reason when it cannot be
// shared (an imported ad, a line longer than the editor's, a FROM name too long).
bool SharedFromStored(const StreamedAd& ad, const std::string& board, SharedAd& out,
                      std::string& why);
// The exchange form of any stored ad, for its id: an imported ad under its own board.
SharedAd SharedForId(const StreamedAd& ad, const std::string& ownBoard);

// The ad as one JSON line, its line end included.
std::string SharedJsonLine(const SharedAd& ad);
// Reads and checks one line of an exchange file: false with the reason when it is no ad that
// the door could have stored.
bool ParseSharedLine(std::string_view line, SharedAd& ad, std::string& why);
// The record to append for an imported ad, as the door writes its own.
std::string ImportedRecord(const SharedAd& ad);

// A board name given by the sysop: empty, or the reason it cannot be used.
std::string BoardNameProblem(std::string_view board);
// True when the text is valid UTF-8.
bool ValidUtf8(std::string_view text);
