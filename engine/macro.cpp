// Macro words: the caller's data, the board, the clock, and four action words.
#include "engine/macro.h"

#include <cmath>

#include "engine/kit_command.h"
#include "engine/output.h"
#include "engine/time_limit.h"
#include "platform/clock.h"
#include "state/door_state.h"
#include "state/number_format.h"

namespace {

// Runs a kit command and gives its result.
std::string RunKitCommand(const char* word, std::string_view argument) {
    door.commandWord = word;
    // The view may point into door.commandArgument itself, as it does for @MORE@ and @WAIT@, so
    // the text is copied before the assignment.
    door.commandArgument = std::string(argument);
    KitCommand();
    // KitCommand sets no result for MORE and PRES, so after those two this may be left from an
    // earlier command.
    return door.commandResult;
}

// Captureless lambdas convert to the plain function pointer, and each value is worked out when its
// word is expanded, not when the table is built.
struct MacroEntry {
    const char* word;
    std::string (*value)();
};

// The table, in the order the words are tried.
const MacroEntry kMacros[] = {
    {"@BYTESLEFT@", [] { return FormatNumber(door.bytesLeft); }},
    {"@BYTELIMIT@", [] { return FormatNumber(door.byteLimit); }},
    {"@CITY@", [] { return door.city.Text(); }},
    {"@DATAPHONE@", [] { return door.dataPhone.Text(); }},
    {"@DLBYTES@", [] { return FormatNumber(door.downloadBytes); }},
    {"@DLFILES@", [] { return FormatNumber(door.downloadCount); }},
    {"@EXPDATE@", [] { return door.expDate.Text(); }},
    {"@FIRST@", [] { return RunKitCommand("NAME", door.firstName); }},
    {"@FIRSTU@", [] { return door.firstName; }},
    {"@HOMEPHONE@", [] { return door.homePhone.Text(); }},
    {"@KBLEFT@", [] { return FormatNumber(std::floor(door.bytesLeft / 1024)); }},
    {"@LASTDATEON@", [] { return door.lastDateOn.Text(); }},
    {"@LASTTIMEON@", [] { return door.lastTimeOn.Text(); }},
    {"@MINLEFT@", [] { return FormatNumber(MinutesLeft()); }},
    {"@NUMTIMESON@", [] { return FormatNumber(door.timesOn); }},
    {"@SECURITY@", [] { return FormatNumber(static_cast<long long>(door.securityLevel)); }},
    {"@TIMELEFT@", [] { return FormatNumber(MinutesLeft()); }},
    {"@UPBYTES@", [] { return FormatNumber(door.uploadBytes); }},
    {"@UPFILES@", [] { return FormatNumber(door.uploadCount); }},
    {"@USER@", [] { return door.userName; }},
    {"@BOARDNAME@", [] { return door.boardName; }},
    {"@NODE@", [] { return FormatNumber(door.nodeNumber); }},
    {"@SYSDATE@", [] { return ClockDateText(); }},
    {"@SYSTIME@", [] { return ClockTimeText().substr(0, 5); }},
    {"@BEEP@",
     [] {
         Beep();
         return std::string();
     }},
    {"@CLS@",
     [] {
         ClearScreen();
         return std::string();
     }},
    {"@MORE@",
     [] {
         // Handing the current argument back keeps it as it was; only commandWord changes.
         RunKitCommand("MORE", door.commandArgument);
         return std::string();
     }},
    {"@WAIT@",
     [] {
         RunKitCommand("PRES", door.commandArgument);
         return std::string();
     }},
};

}  // namespace

// WriteMacroWord sends the value straight to both screens, not back through WriteCoded, so a
// colour code or macro word inside a user name is not interpreted.
std::string ExpandMacro(std::string_view word) {
    // The whole word must match, case included: "@FIRSTU@" never stops at "@FIRST@", and "@first@"
    // finds nothing.
    for (const MacroEntry& entry : kMacros)
        if (word == entry.word) return entry.value();
    // An action word gives "" too, so the result alone can't tell the two apart.
    return "";
}
