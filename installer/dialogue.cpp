// The installer's dialogue as a state machine over its screens. Each step draws its screen,
// reads its answers and names the next step; the end of the input leads out in order.
#include "installer/dialogue.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "installer/answers.h"
#include "installer/file_writers.h"
#include "installer/screens.h"

namespace {

struct InstallerRun {
    Console& console;
    InstallerAnswers answers;
    std::vector<std::string> failures;  // files of the last save that could not be written
    bool unsaved = false;               // answers are being given that were not saved yet
    bool anyFailure = false;            // some file of some save could not be written
};

// True for an answer of decimal digits only.
bool IsNumber(const std::string& answer) {
    return !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos;
}

// One question of a set-up screen: note lines shown before it, its prompt, its field, and the
// check an answer must pass (none: any answer is taken).
struct Question {
    std::initializer_list<const char*> notes;
    const char* prompt;
    std::string InstallerAnswers::*field;
    bool (*accepts)(const std::string&) = nullptr;
};

const Question kConfigQuestions[] = {
    {{}, "Enter path & filename for configuration file: ", &InstallerAnswers::configPath},
    {{"Note: The following can be PCBOARD.SYS, DORINFOx.DEF, CALLINFO.BBS or DOOR.SYS."},
     "Enter full path & filename of door interface file: ",
     &InstallerAnswers::dropFilePath},
    {{}, "What is the name of your BBS? ", &InstallerAnswers::boardName},
    {{}, "What is the SysOp's FIRST name? ", &InstallerAnswers::sysopFirstName},
    {{}, "What is the SysOp's LAST name? ", &InstallerAnswers::sysopLastName},
    {{},
     "Enter communication port number for this configuration (1-8): ",
     &InstallerAnswers::protocolPort,
     IsNumber},
    {{},
     "Enter the locked baud rate of your modem (0 if not locked): ",
     &InstallerAnswers::protocolSpeed,
     IsNumber},
};

const Question kBatchQuestions[] = {
    {{}, "Enter path & filename for batch file: ", &InstallerAnswers::batchPath},
    {{},
     "Enter full path to your Tolvane's directory (C:\\BBS\\TOLVANES): ",
     &InstallerAnswers::doorDirectory},
    {{}, "Enter full path to your BBS directory (C:\\BBS): ", &InstallerAnswers::bbsDirectory},
    {{"Note: No filename extension is necessary at the prompt below. If the information",
      "      does not apply, enter a carriage return..."},
     "Enter the name of your BBS start up batch file (BOARD): ",
     &InstallerAnswers::bbsStartBatch},
};

// True when the answer is the letter alone, in either case.
bool IsLetter(const std::string& answer, char upper) {
    return answer.size() == 1 && (answer[0] == upper || answer[0] == upper - 'A' + 'a');
}

// Asks each question after an empty line and its notes, again after a line in light red while
// the answer is not one it takes. False when the input ended.
template <size_t N>
bool AskQuestions(InstallerRun& run, const Question (&questions)[N]) {
    for (const Question& question : questions) {
        PrintLine(run.console);
        for (const char* note : question.notes) PrintLine(run.console, note);
        std::optional<std::string> answer = Ask(run.console, question.prompt);
        while (answer && question.accepts && !question.accepts(*answer)) {
            SetColour(run.console, kLightRed);
            PrintLine(run.console, "Please answer with a number: digits only.");
            SetColour(run.console, kBrightWhite);
            answer = Ask(run.console, question.prompt);
        }
        if (!answer) return false;
        run.answers.*question.field = *answer;
    }
    return true;
}

// Writes one file and reports a failure in one line naming it.
void SaveFile(InstallerRun& run, const char* what, const std::string& path, const TextLines& lines,
              std::string (*write)(const std::string&, const TextLines&) = WriteTextLines) {
    const std::string reason = write(path, lines);
    if (reason.empty()) return;
    std::string failure = std::string("Could not write the ") + what;
    if (!path.empty()) failure += " " + path;
    failure += ": " + reason;
    DrawWriteFailure(run.console, failure);
    run.failures.push_back(failure);
    run.anyFailure = true;
}

// Steps 1 and 2: the notice and the two welcome pages.
InstallerStep Welcome(InstallerRun& run) {
    DrawWelcomePage1(run.console);
    if (!Ask(run.console, kMorePrompt)) return InstallerStep::InputEnded;
    DrawWelcomePage2(run.console);
    if (!Ask(run.console, kMorePrompt)) return InstallerStep::InputEnded;
    return InstallerStep::Title;
}

// Asks Y/N on a screen and picks the step for yes or no; anything else shows it again.
InstallerStep YesNo(InstallerRun& run, const char* prompt, InstallerStep self, InstallerStep yes,
                    InstallerStep no) {
    std::optional<std::string> answer = Ask(run.console, prompt);
    if (!answer) return InstallerStep::InputEnded;
    if (IsLetter(*answer, 'Y')) return yes;
    if (IsLetter(*answer, 'N')) return no;
    return self;
}

// Asks C/R on a summary: C continues, R re-edits, anything else shows the summary again.
InstallerStep ContinueOrEdit(InstallerRun& run, InstallerStep self, InstallerStep next,
                             InstallerStep edit) {
    std::optional<std::string> answer = Ask(run.console, kContinuePrompt);
    if (!answer) return InstallerStep::InputEnded;
    if (IsLetter(*answer, 'C')) return next;
    if (IsLetter(*answer, 'R')) return edit;
    return self;
}

// Steps 9 to 11: both files, then the initializing line.
InstallerStep Save(InstallerRun& run) {
    run.failures.clear();
    DrawSaveConfigFile(run.console, run.answers);
    SaveFile(run, "configuration file", run.answers.configPath, ConfigFileLines(run.answers));
    DrawSaveBatchFile(run.console, run.answers);
    const StartFilePaths paths = StartFilePathsOf(run.answers.batchPath);
    SaveFile(run, "start up batch file", paths.batch, BatchFileLines(run.answers));
    if (!paths.script.empty())
        SaveFile(run, "start script", paths.script, StartScriptLines(run.answers),
                 WriteScriptLines);
    run.unsaved = false;
    DrawInitializing(run.console);
    return InstallerStep::Completion;
}

// The way out when the input ends: the prompt's line is ended, unsaved answers are named.
InstallerStep InputEnded(InstallerRun& run) {
    PrintLine(run.console);
    if (run.unsaved) {
        SetColour(run.console, kLightRed);
        PrintLine(run.console,
                  "Input ended before this configuration was saved: no files were written "
                  "for it.");
    }
    DrawClosing(run.console, false);
    return InstallerStep::Done;
}

// Runs one step and names the next.
InstallerStep RunStep(InstallerRun& run, InstallerStep step) {
    Console& console = run.console;
    switch (step) {
        case InstallerStep::StartNotice:
            DrawStartNotice(console);
            return InstallerStep::Welcome;
        case InstallerStep::Welcome:
            return Welcome(run);
        case InstallerStep::Title:
            DrawTitleScreen(console);
            return YesNo(run, kTitlePrompt, step, InstallerStep::ConfigSetup,
                         InstallerStep::Closing);
        case InstallerStep::ConfigSetup:
            run.unsaved = true;
            DrawConfigSetup(console);
            return AskQuestions(run, kConfigQuestions) ? InstallerStep::ConfigSummary
                                                       : InstallerStep::InputEnded;
        case InstallerStep::ConfigSummary:
            DrawConfigSummaryPage1(console, run.answers);
            return Ask(console, kSummaryMorePrompt) ? InstallerStep::ConfigSummaryPage2
                                                    : InstallerStep::InputEnded;
        case InstallerStep::ConfigSummaryPage2:
            DrawConfigSummaryPage2(console, run.answers);
            return ContinueOrEdit(run, step, InstallerStep::BatchSetup, InstallerStep::ConfigSetup);
        case InstallerStep::BatchSetup:
            DrawBatchSetup(console);
            return AskQuestions(run, kBatchQuestions) ? InstallerStep::BatchSummary
                                                      : InstallerStep::InputEnded;
        case InstallerStep::BatchSummary:
            DrawBatchSummary(console, run.answers);
            return ContinueOrEdit(run, step, InstallerStep::Save, InstallerStep::BatchSetup);
        case InstallerStep::Save:
            return Save(run);
        case InstallerStep::Completion:
            DrawCompletion(console, run.failures);
            return YesNo(run, kAnotherPrompt, step, InstallerStep::ConfigSetup,
                         InstallerStep::Closing);
        case InstallerStep::Closing:
            DrawClosing(console, true);
            return InstallerStep::Done;
        case InstallerStep::InputEnded:
            return InputEnded(run);
        case InstallerStep::Done:
            break;
    }
    return InstallerStep::Done;
}

}  // namespace

bool RunInstaller(Console& console) {
    InstallerRun run{console, {}, {}, false, false};
    SetColour(console, kLightGrey);
    InstallerStep step = InstallerStep::StartNotice;
    while (step != InstallerStep::Done) step = RunStep(run, step);
    RestoreTerminalColours(console);
    return !run.anyFailure;
}
