// The installer's screens: every fixed text of the dialogue with its colours. Each function
// draws one screen, or the part of it that comes before its questions; asking is left to the
// dialogue.
#pragma once

#include <string>
#include <vector>

#include "installer/answers.h"
#include "installer/console.h"

// Colours the screens use (PC text colours).
enum ScreenColour : int {
    kLightGrey = 7,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kBrightWhite = 15,
};

// The prompts of the summaries and of the "more" pauses.
extern const char* const kContinuePrompt;
extern const char* const kMorePrompt;
extern const char* const kSummaryMorePrompt;  // the same with a leading space

// Clears and draws the two heading lines every screen after the welcome starts with.
void DrawHeading(Console& console);

// Draws the two underscore rules and a section title.
void DrawBanner(Console& console, const char* title);

// The start-up notice with its two short pauses.
void DrawStartNotice(Console& console);

// The two welcome pages, up to their "more" prompts.
void DrawWelcomePage1(Console& console);
void DrawWelcomePage2(Console& console);

// The title screen, up to its Y/N prompt.
void DrawTitleScreen(Console& console);
extern const char* const kTitlePrompt;

// The configuration and batch file set-up screens, up to their first question.
void DrawConfigSetup(Console& console);
void DrawBatchSetup(Console& console);

// The summaries, up to their prompts.
void DrawConfigSummaryPage1(Console& console, const InstallerAnswers& answers);
void DrawConfigSummaryPage2(Console& console, const InstallerAnswers& answers);
void DrawBatchSummary(Console& console, const InstallerAnswers& answers);

// The save screen up to the configuration file line, and the batch file line after it.
void DrawSaveConfigFile(Console& console, const InstallerAnswers& answers);
void DrawSaveBatchFile(Console& console, const InstallerAnswers& answers);

// One line saying that a file could not be written, then back to the save screen's colour.
void DrawWriteFailure(Console& console, const std::string& failure);

// The initializing line with its pause, shown once after saving.
void DrawInitializing(Console& console);

// The completion screen, with any write failures of the pass, up to its Y/N prompt.
void DrawCompletion(Console& console, const std::vector<std::string>& failures);
extern const char* const kAnotherPrompt;

// The closing text; the screen is cleared first unless the clear is left out.
void DrawClosing(Console& console, bool clear);
