// The board's options of the command line, taken out of the arguments.
#include "setup/command_options.h"

#include <string_view>

namespace {

// Sorts the program's arguments into the board's options and everything else. TakeCommandOptions
// walks the arguments once: it tests for the console switch, then asks OptionOf, which searches
// kOptions and hands back a row whose member pointers say where the value and its given flag go.
// What no row claims keeps its order and replaces args at the end. The remaining functions work on
// their text alone and keep no state.
struct OptionName {
    const char* shortName;
    const char* longName;
    std::string CommandOptions::*value;
    bool CommandOptions::*given;
};

constexpr OptionName kOptions[] = {
    {"-D", "--dropfile", &CommandOptions::dropFile, &CommandOptions::dropFileGiven},
    {"-N", "--node", &CommandOptions::node, &CommandOptions::nodeGiven},
    {nullptr, "--board", &CommandOptions::board, &CommandOptions::boardGiven},
    {nullptr, "--sysop", &CommandOptions::sysop, &CommandOptions::sysopGiven},
};

// The option an argument names: "-D", "--dropfile" or "--dropfile=PATH"; the value after "="
// goes into inlineValue.
const OptionName* OptionOf(const std::string& arg, bool& hasInline, std::string& inlineValue) {
    hasInline = false;
    for (const OptionName& option : kOptions) {
        // The null test comes first because comparing a std::string with a null pointer is
        // undefined.
        if (option.shortName && arg == option.shortName) return &option;
        const std::string_view name = option.longName;
        if (arg == name) return &option;
        // The character after the name must be '=', so "--sysop-console" never counts as
        // "--sysop". "--node=4" yields "4", while "--node=" counts as given with an empty value.
        if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
            arg[name.size()] == '=') {
            hasInline = true;
            inlineValue = arg.substr(name.size() + 1);
            return &option;
        }
    }
    return nullptr;
}

constexpr std::string_view kSysopConsoleOption = "--sysop-console";

bool StartsWith(const std::string& text, std::string_view head) {
    return text.compare(0, head.size(), head) == 0;
}

}  // namespace

CommandOptions TakeCommandOptions(std::vector<std::string>& args) {
    CommandOptions options;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == kSysopConsoleOption) {
            options.sysopConsole = true;
            continue;
        }
        bool hasInline = false;
        std::string value;
        const OptionName* option = OptionOf(args[i], hasInline, value);
        if (!option) {
            rest.push_back(args[i]);
            continue;
        }
        if (!hasInline) {
            // Only the last argument can lack its value, so stopping here drops nothing behind it;
            // its given flag is not set.
            if (i + 1 >= args.size()) {
                options.missing = args[i];
                break;
            }
            value = args[++i];
        }
        // A repeated option overwrites the earlier value, so the last one counts.
        options.*(option->value) = value;
        options.*(option->given) = true;
    }
    args = rest;
    return options;
}

void SplitSysopName(const std::string& name, std::string& first, std::string& last) {
    size_t start = name.find_first_not_of(' ');
    if (start == std::string::npos) {
        first.clear();
        last.clear();
        return;
    }
    size_t blank = name.find(' ', start);
    first = name.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    if (blank == std::string::npos) {
        last.clear();
        return;
    }
    // Blanks around the last name go, those inside it stay: "ANN  VAN DYKE " has from 5 and to 12,
    // which gives "VAN DYKE". With only blanks after the first name, from is npos and last becomes
    // empty.
    size_t from = name.find_first_not_of(' ', blank);
    size_t to = name.find_last_not_of(' ');
    last = from == std::string::npos ? "" : name.substr(from, to - from + 1);
}

bool IsItemWord(const std::string& word) {
    for (const char* item :
         {"LOCAL", "PCB121", "PCB122", "DOORSYS", "RBBS", "WILDCAT", "DOOR32", "TELNET",
          "RAWSOCKET", "PS2", "NETWORK", "SAFEADS", "MULTINODE", "UTF8", "UTF8=AUTO", "LOG"})
        if (word == item) return true;
    for (const char* head : {"LOG=", "LOCKED:", "IRQ=", "ADDR=&H"})
        if (StartsWith(word, head)) return true;
    return false;
}
