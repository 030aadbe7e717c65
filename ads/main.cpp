// tolvanes-ads: the sysop's moderation of the ad database from the shell. Reads TOLVANES.DAT
// of a door directory under the lock the door's save takes (shared for list and show and dry
// runs, exclusive for a change), so that it is safe while nodes are inside, and rewrites it by
// a new file renamed over the old one. Exit codes: 0 done, 1 error, 2 wrong usage.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ads/ad_commands.h"
#include "ads/ad_file.h"
#include "ads/ad_share.h"
#include "ads/command_failure.h"
#include "ads/stream_commands.h"
#include "platform/clock.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replace.h"
#include "platform/files/log_append.h"

namespace {

// The limits 20 and 1000 are typed out in this text, while StreamArguments checks against
// kFeedMaxCount and kImportMaxAds. A change to those constants needs the same change here.
const char* const kUsageText =
    "Usage: tolvanes-ads [-d DIR] [-n] COMMAND [ARGUMENTS]\n"
    "Moderates and shares the ads of Tolvane's: works on TOLVANES.DAT in the door directory\n"
    "under the lock the door takes when it saves an ad, so it is safe while callers are inside.\n"
    "\n"
    "Commands:\n"
    "  list              one line per ad: its number (1 = oldest), date and time, FROM name,\n"
    "                    first line\n"
    "  show N            ad N as stored, colour codes and macro words visible\n"
    "  delete N...       removes those ads\n"
    "  expire DAYS       removes the ads stored more than DAYS days ago\n"
    "  strip N...|--all  removes colour codes and macro words from those ads' text; the plain\n"
    "                    text stays\n"
    "  html [-o FILE] [--title TEXT]\n"
    "                    one HTML page of every ad, as a reader sees it with SAFEADS\n"
    "  feed [-o FILE] [--link URL] [--count N] [--title TEXT]\n"
    "                    an Atom feed of the N newest ads (default 20, at most 1000)\n"
    "  export --board NAME [-o FILE]\n"
    "                    this board's own ads as JSON Lines, one ad a line, for other boards\n"
    "  import [--board NAME] [--max N] FILE...\n"
    "                    adds the ads of other boards' exports (FILE - is standard input);\n"
    "                    an ad already here is skipped, a damaged line adds nothing at all\n"
    "\n"
    "Options:\n"
    "  -d DIR            the door directory (default: the current directory)\n"
    "  -n                dry run: prints what would change (or import) and changes nothing\n"
    "  -o FILE           writes FILE (put in place when complete) instead of standard output\n"
    "  --title TEXT      the page's or the feed's title (default: Classified ads)\n"
    "  --link URL        the address of the web page, linked from the feed and its entries\n"
    "  --count N         the feed's number of entries\n"
    "  --board NAME      this board's name: in the ads' ids; import skips its own ads by it\n"
    "  --max N           the most ads one import adds (default 1000); more is an error\n"
    "  -h, --help        prints this text\n"
    "  --version         prints the version\n"
    "\n"
    "A change writes a new file beside TOLVANES.DAT and renames it over the old one (its\n"
    "permissions kept); every other record stays byte for byte as it was. Lines that are no ad\n"
    "record are kept as they stand and reported. Exit codes: 0 done, 1 error, 2 wrong usage.\n";

constexpr const char* kVersionText =
    "tolvanes-ads (Tolvane's v1.0)\n"
    "Copyright (c) 2026 The Tolvane's developers.\n"
    "Released under the MIT licence: free to use, copy, change and pass on, with no warranty.\n";

// ParseArguments fills all of this but stream, without asking which command was given. Whether the
// options suit the command is decided later, in main and StreamArguments.
struct Arguments {
    std::string dir;
    bool dryRun = false;
    bool help = false;
    bool version = false;
    bool all = false;
    std::vector<std::string> words;  // the command and its arguments
    // Filled by StreamArguments from valued, words and dryRun, and used for the streaming commands
    // only.
    StreamOptions stream;
    // The options given that take a value, with their values, in order.
    std::vector<std::pair<std::string, std::string>> valued;
};

// The options that take a value, and the commands they go with.
struct ValuedOption {
    const char* name;
    // The list begins and ends with a blank too, because main looks for the command with a blank
    // on both sides: " feed " can match only as a whole word.
    const char* commands;  // blank-separated
};
// An option added here is parsed at once, but its value reaches a command only through a matching
// line in StreamArguments.
const ValuedOption kValuedOptions[] = {
    {"-o", " html feed export "},
    {"--title", " html feed "},
    {"--link", " feed "},
    {"--count", " feed "},
    {"--board", " html feed export import "},
    {"--max", " import "},
};

// The valued option a word gives ("--title", "--title=TEXT", "-oFILE"), or nullptr.
const ValuedOption* FindValued(const std::string& word) {
    for (const ValuedOption& option : kValuedOptions) {
        const std::string name = option.name;
        if (word == name) return &option;
        // From here on the word is longer than the name, so reading word[name.size()] below stays
        // inside it.
        if (word.rfind(name, 0) != 0) continue;
        // A two-character name may have its value joined straight on, a long one only after "=".
        // So "-oads.html" is -o, but "--titles" is not --title and ends up as an unknown option.
        if (name.size() == 2 || word[name.size()] == '=') return &option;
    }
    return nullptr;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tolvanes-ads: %s\nTry 'tolvanes-ads --help'.\n", message.c_str());
    return kUsage;
}

// Parses the options anywhere on the line ("--" ends them); false with a message otherwise.
bool ParseArguments(int argc, char** argv, Arguments& args, std::string& message) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone "-" counts as an argument, since import takes it as standard input. After "--" a
        // word that begins with a dash is one too, which lets a file name start with it.
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            args.words.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "-h" || word == "--help") {
            args.help = true;
        } else if (word == "--version") {
            args.version = true;
        } else if (word == "-n") {
            args.dryRun = true;
        } else if (word == "--all") {
            args.all = true;
        } else if (const ValuedOption* valued = FindValued(word)) {
            const std::string name = valued->name;
            std::string value;
            if (word.size() > name.size()) {
                // Handles both joined forms: "--title=Ads" and "-o=x" lose the "=", and "-ox"
                // gives "x". A value may come out empty, as from "-o=".
                value = word.substr(name.size() + (word[name.size()] == '=' ? 1 : 0));
            } else if (i + 1 < argc) {
                // The next word is the value whatever it looks like: "--title -n" sets the title
                // to "-n" and no dry run.
                value = argv[++i];
            } else {
                message = name + " needs a value";
                return false;
            }
            // Only recorded here, because options may stand before the command, which is then not
            // yet known.
            args.valued.emplace_back(name, value);
        } else if (word == "-d" || word.rfind("-d", 0) == 0) {
            // With "-dDIR" everything after the two characters is the directory. If -d is given
            // more than once, the last one counts.
            if (word.size() > 2) {
                args.dir = word.substr(2);
            } else if (i + 1 < argc) {
                args.dir = argv[++i];
            } else {
                message = "-d needs a directory";
                return false;
            }
        } else {
            message = "unknown option " + word;
            return false;
        }
    }
    return true;
}

// A whole positive number (no sign, no blanks), or -1.
int Number(const std::string& word) {
    // Nine digits at most keep the value at or below 999999999, which fits a 32-bit int, so the
    // loop below cannot overflow. Zero passes here; a caller that needs at least 1 checks that
    // itself.
    if (word.empty() || word.size() > 9) return -1;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The local date and time now, as calendar seconds.
int64_t Now() {
    const ClockDate today = ClockToday();
    const int64_t seconds = static_cast<int64_t>(ClockTimeOfDay());
    // The seconds at today's midnight plus the whole seconds since then; the cast drops any
    // fraction.
    return CalendarSeconds(today.year, today.month, today.day, 0, 0, 0) + seconds;
}

// What a command is given besides the parsed file.
struct Request {
    // Already checked against the command's arity when run is called, but not against the number
    // of ads in the file.
    std::vector<int> numbers;
    bool dryRun = false;
};

// How many numbers a command takes.
enum class Arity { kNone, kOne, kSome, kSomeOrAll };

struct Command {
    const char* name;
    bool changes;  // may rewrite the file: the exclusive lock, unless a dry run
    Arity arity;
    const char* arityMessage;
    // A plain function pointer, so the lambdas in the table cannot capture anything: what a
    // command needs must come through file and request, or from a call such as Now().
    CommandOutcome (*run)(const AdFile& file, const Request& request);
};

// The entries that read numbers[0] rely on Arity::kOne, which main has checked before the call.
// Loosening the arity of such a row would let it read an empty vector.
const Command kCommands[] = {
    {"show", false, Arity::kOne, "show takes one ad number",
     [](const AdFile& file, const Request& r) { return ShowAd(file, r.numbers[0]); }},
    {"delete", true, Arity::kSome, "delete needs ad numbers",
     [](const AdFile& file, const Request& r) { return DeleteAds(file, r.numbers, r.dryRun); }},
    {"expire", true, Arity::kOne, "expire takes one number",
     [](const AdFile& file, const Request& r) {
         return ExpireAds(file, r.numbers[0], Now(), r.dryRun);
     }},
    {"strip", true, Arity::kSomeOrAll, "strip needs ad numbers or --all",
     [](const AdFile& file, const Request& r) { return StripAds(file, r.numbers, r.dryRun); }},
};

const Command* FindCommand(const std::string& name) {
    // The result points into the static table, so it stays valid for the whole run. The streaming
    // commands are not in this table; main recognises them with IsStreamCommand first.
    for (const Command& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

bool ArityFits(Arity arity, size_t count, bool all) {
    switch (arity) {
        case Arity::kNone:
            return count == 0;
        case Arity::kOne:
            return count == 1;
        case Arity::kSome:
            return count > 0;
        case Arity::kSomeOrAll:
            // Exactly one of the two must be given: "strip 3" and "strip --all" fit, while "strip"
            // alone and "strip 3 --all" do not.
            return (count > 0) != all;
    }
    return false;
}

// The whole-file lock, released when it goes out of scope.
struct LockGuard {
    LockedFile file;
    // Runs on each return from RunLocked, also when the lock was not obtained, so FileUnlockWhole
    // has to cope with a LockedFile that holds nothing.
    ~LockGuard() { FileUnlockWhole(file); }
};

// Runs the command on the file under the lock; the lock is released before anything goes to
// standard output.
int RunLocked(const Command& command, const Request& request, const std::string& fileName,
              CommandOutcome& outcome) {
    // Held from before the read until after the rename, so that no save by a node can fall between
    // them and be lost. The output goes back through outcome, so a slow reader of standard output
    // does not keep the nodes waiting.
    LockGuard lock;
    int error = 0;
    auto waiting = [&] {
        std::fprintf(stderr, "tolvanes-ads: %s is in use by a node; waiting for it...\n",
                     fileName.c_str());
    };
    const bool exclusive = command.changes && !request.dryRun;
    if (!FileLockWhole(fileName, exclusive, waiting, lock.file, error))
        return Fail(fileName, OpenErrorText(error));
    std::string bytes;
    if (!FileReadLocked(lock.file, bytes, error)) return Fail(fileName, SystemErrorText(error));
    // The bytes are moved into the parsed file and must not be used after this line.
    const AdFile file = ParseAdFile(std::move(bytes));
    // Damaged lines are only reported, on standard error; the command still runs.
    std::fputs(DamagedReport(file, "tolvanes-ads: " + fileName).c_str(), stderr);

    outcome = command.run(file, request);
    // Checked before changed, so a command that reports an error never leads to a rewrite.
    if (!outcome.error.empty()) return Fail(fileName, outcome.error);
    // dryRun is not looked at here. A command must leave changed false in a dry run, or the file
    // would be replaced under a mere shared lock.
    if (outcome.changed && !ReplaceFileByRename(fileName, outcome.bytes, error))
        return Fail(fileName,
                    "cannot be rewritten (" + SystemErrorText(error) + "); it is left as it was");
    return kDone;
}

// The values of the valued options and the arguments of a streaming command, checked into
// args.stream; false with the problem otherwise.
bool StreamArguments(Arguments& args, std::string& problem) {
    // Needs args.words to hold at least the command name; main has made sure of that.
    StreamOptions& o = args.stream;
    const std::string& name = args.words[0];
    // The values are taken in the order given, so for a repeated option the last one counts, yet a
    // bad earlier value is still refused.
    for (const auto& [option, value] : args.valued) {
        if (option == "-o") o.output = value;
        if (option == "--title") o.title = value;
        if (option == "--link") o.link = value;
        if (option == "--board") o.board = value;
        if (option == "--count" || option == "--max") {
            // A malformed number comes back as -1, so the one range check below catches it
            // together with 0. "--count 0" and "--count ten" get the same message.
            const int n = Number(value);
            const int most = option == "--count" ? kFeedMaxCount : kImportMaxAds;
            if (n < 1 || n > most) {
                problem = option + " takes a number from 1 to " + std::to_string(most);
                return false;
            }
            (option == "--count" ? o.count : o.max) = n;
        }
        // MarkupEscaped copies bytes above 127 unchanged and both the page and the feed declare
        // UTF-8, so a bad sequence has to be stopped here.
        if ((option == "--title" || option == "--link") && !ValidUtf8(value)) {
            problem = option + " is not valid UTF-8";
            return false;
        }
        if (option == "-o" && value.empty()) {
            problem = "-o needs a file name";
            return false;
        }
    }
    if (args.all) {
        problem = "--all goes with strip only";
        return false;
    }
    o.files.assign(args.words.begin() + 1, args.words.end());
    // Of the streaming commands import alone takes arguments, and needs at least one; for the
    // others a single extra word is an error.
    if (name == "import" ? o.files.empty() : !o.files.empty()) {
        problem = name == "import" ? "import needs exchange files" : name + " takes no arguments";
        return false;
    }
    // Comes before the check of the name itself, so that a missing --board gets a message saying
    // what to add.
    if (name == "export" && o.board.empty()) {
        problem = "export needs --board NAME (this board's name)";
        return false;
    }
    // For html and import the board name is optional, so an empty one passes unchecked.
    if (!o.board.empty() || name == "export")
        if (std::string why = BoardNameProblem(o.board); !why.empty()) {
            problem = "--board: " + why;
            return false;
        }
    // Copied over because RunStreamCommand is given args.stream and not the whole of args.
    o.dryRun = args.dryRun;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit ends a write with an error, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments args;
    std::string message;
    // The whole line must parse before --help is looked at, so "--help --bogus" is a usage error.
    if (!ParseArguments(argc, argv, args, message)) return UsageError(message);
    if (args.help || args.version) {
        std::fputs(args.help ? kUsageText : kVersionText, stdout);
        return kDone;
    }
    if (args.words.empty()) return UsageError("no command given");
    const std::string fileName = args.dir.empty() ? "TOLVANES.DAT" : args.dir + "/TOLVANES.DAT";
    // Worked out ahead of the loop so that an unknown command is not blamed on its options; it
    // gets its own message further down.
    const bool known = IsStreamCommand(args.words[0]) || FindCommand(args.words[0]);
    for (const auto& [name, value] : args.valued) {
        // Cannot be null: the name was copied from the same table by ParseArguments.
        const ValuedOption* option = FindValued(name);
        if (!known) break;
        // The message drops only the trailing blank of the list, as the leading one separates the
        // words: "show 3 --link x" gives "--link goes with feed". The commands of kCommands are in
        // none of the lists, so they accept no valued option.
        if (std::string(option->commands).find(" " + args.words[0] + " ") == std::string::npos)
            return UsageError(
                name + " goes with" +
                std::string(option->commands).substr(0, std::string(option->commands).size() - 1));
    }
    // Must come before the loop that reads numbers, since import's arguments are file names.
    if (IsStreamCommand(args.words[0])) {
        std::string problem;
        if (!StreamArguments(args, problem)) return UsageError(problem);
        return RunStreamCommand(args.words[0], args.stream, fileName);
    }
    const Command* command = FindCommand(args.words[0]);

    Request request;
    request.dryRun = args.dryRun;
    for (auto word = args.words.begin() + 1; word != args.words.end(); ++word) {
        const int n = Number(*word);
        if (n < 0) return UsageError("not a number: " + *word);
        request.numbers.push_back(n);
    }
    // Tested before the misuse of --all, so "delete --all" answers "delete needs ad numbers",
    // while "delete 3 --all" passes here and is stopped by the next check.
    if (command && !ArityFits(command->arity, request.numbers.size(), args.all))
        return UsageError(command->arityMessage);
    if (args.all && (!command || command->arity != Arity::kSomeOrAll))
        return UsageError("--all goes with strip only");
    // Until this line command may be null, which is why the two checks above test it; below it can
    // be followed freely.
    if (!command) return UsageError("unknown command " + args.words[0]);

    CommandOutcome outcome;
    const int status = RunLocked(*command, request, fileName, outcome);
    // On a failure Fail has already written the reason to standard error, and standard output
    // stays empty.
    if (status == kDone) std::fputs(outcome.out.c_str(), stdout);
    return status;
}
