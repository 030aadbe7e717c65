// The kit command dispatcher: string conversions, the day of the week, a file test and the two
// prompts, chosen by the first four letters of commandWord (the REVERSE words by the whole).
#include "engine/kit_command.h"

#include <algorithm>

#include "engine/display_file.h"
#include "engine/input.h"
#include "engine/proper_case.h"
#include "platform/clock.h"
#include "platform/files/files.h"
#include "state/door_state.h"
#include "state/number_format.h"
#include "state/text_case.h"

namespace {

// Start value of the CODE key, used when none has been set.
constexpr const char* kCodeKeyStart = "TOLVANES";
// The fixed one-byte mask of CODE.
constexpr unsigned char kCodeMask = 0xA5;

// Each byte combined with the next byte of the key and the mask: its own inverse.
std::string Scramble(std::string_view text, std::string_view key) {
    std::string result(text);
    if (key.empty()) return result;
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char>(static_cast<unsigned char>(result[i]) ^
                                      static_cast<unsigned char>(key[i % key.size()]) ^ kCodeMask);
    return result;
}

std::string TrimLeading(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? "" : std::string(text.substr(first));
}

std::string TrimTrailing(std::string_view text) {
    size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? "" : std::string(text.substr(0, last + 1));
}

}  // namespace

void KitCommand() {
    door.commandWord = UpperAscii(door.commandWord);
    const std::string& word = door.commandWord;
    const std::string prefix = word.substr(0, 4);
    const std::string& argument = door.commandArgument;
    if (prefix == "LTRI") {
        door.commandResult = TrimLeading(argument);
    } else if (prefix == "RTRI") {
        door.commandResult = TrimTrailing(argument);
    } else if (prefix == "UPPE") {
        door.commandResult = UpperAscii(argument);
    } else if (prefix == "LOWE") {
        door.commandResult = LowerAscii(argument);
    } else if (prefix == "DAYO") {
        door.commandResult = FormatNumber(ClockToday().weekday + 1);
    } else if (prefix == "MORE") {
        MorePrompt();
    } else if (prefix == "PRES") {
        PressAnyKey();
    } else if (prefix == "EXIS") {
        door.commandResult.assign(1, FileExists(argument) ? 'Y' : 'N');
    } else if (prefix == "NAME") {
        door.commandResult = ProperCase(argument);
    } else if (prefix == "CODE") {
        if (door.codeKey.empty()) door.codeKey = kCodeKeyStart;
        door.commandResult = Scramble(argument, door.codeKey);
    } else if (word == "REVERSECHAR") {
        door.commandResult = std::string(argument.rbegin(), argument.rend());
    } else if (word == "REVERSEBIT") {
        std::string inverted = argument;
        for (char& c : inverted) c = static_cast<char>(~static_cast<unsigned char>(c));
        door.commandResult = inverted;
    }
}
