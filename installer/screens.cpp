// The installer's screens: headings, banners, welcome pages, summaries, save and completion
// screens and the closing text, with their colours.
#include "installer/screens.h"

namespace {

// Writes fixed text and the caller's answers to a Console, one function for a whole screen or for
// a further piece of one. Nothing is kept here between calls: what the functions share is the
// console's cursor and its current colour, which stays in force until the next SetColour. A
// function therefore also decides the colour of whatever is printed after it returns. Full screens
// start by clearing, mostly through DrawHeading and then DrawBanner, while the save, failure and
// initializing lines continue on the screen already showing and need to be called in that order.
const char* const kRule =
    "________________________________________________________________________________";

const char* const kCheckLine = "                 PLEASE BE SURE THE INFORMATION BELOW IS CORRECT.";
// The same words as kCheckLine with two more leading spaces, so using one constant for both would
// shift the line on one of the summaries.
const char* const kBatchCheckLine =
    "                   PLEASE BE SURE THE INFORMATION BELOW IS CORRECT.";
const char* const kYourSetup = "Your Tolvane's setup . . .";

// Prints a label without line end, the value after it, and an empty line.
void PrintField(Console& console, const char* label, const std::string& value) {
    // No line end here, so the value lands right after the label. The summary labels are padded to
    // 32 characters before the colon, which keeps the values in one column; a new label needs the
    // same padding.
    PrintText(console, label);
    PrintLine(console, value);
    PrintLine(console);
}

// Prints a group of lines.
void PrintLines(Console& console, std::initializer_list<const char*> lines) {
    for (const char* line : lines) PrintLine(console, line);
}

// The heading, the banner, the check line and the start of a summary.
void DrawSummaryTop(Console& console, const char* title, const char* checkLine) {
    // Nine lines in all: two of heading, three of banner, the check line, an empty one, kYourSetup
    // and another empty one. The summaries count on this number to place their prompts.
    DrawHeading(console);
    DrawBanner(console, title);
    SetColour(console, kYellow);
    PrintLine(console, checkLine);
    SetColour(console, kBrightWhite);
    PrintLine(console);
    PrintLine(console, kYourSetup);
    PrintLine(console);
    // Left in force on return, so the fields the caller prints next come out light green.
    SetColour(console, kLightGreen);
}

}  // namespace

// A const pointer at namespace scope is local to its source file by default; the extern
// declarations in the included header are what make these prompts visible to other files.
const char* const kContinuePrompt =
    " Do you wish to [C]ontinue Tolvane's installation or [R]e-edit configuration? ";
const char* const kMorePrompt = "Press [ENTER] for more . . .";
const char* const kSummaryMorePrompt = " Press [ENTER] for more . . .";
const char* const kTitlePrompt = "                        Continue Tolvane's installation (Y/N)? ";
const char* const kAnotherPrompt =
    "Create another Tolvane's configuration for additional nodes (Y/N)? ";

void DrawHeading(Console& console) {
    // Clearing comes first, so anything still to be read must be paused on before the next screen
    // is drawn.
    ClearScreen(console);
    SetColour(console, kLightMagenta);
    PrintLine(console, "                       Kestrun Version 1.0 - Door Installer");
    PrintLine(console, "               Door Installation Utility For The Tolvane's Online Door");
}

void DrawBanner(Console& console, const char* title) {
    // Replaces the heading's colour and is not reset, so text printed straight after the banner is
    // yellow too.
    SetColour(console, kYellow);
    PrintLine(console, kRule);
    PrintLine(console, kRule);
    PrintLine(console, title);
}

void DrawStartNotice(Console& console) {
    ClearScreen(console);
    SetColour(console, kLightCyan);
    PrintLine(console, "Kestrun Version 1.0 - looking over its own program file . . .");
    CountingPause(console, 3000);
    PrintLine(console, "Program file is in order.");
    CountingPause(console, 4000);
}

void DrawWelcomePage1(Console& console) {
    ClearScreen(console);
    SetColour(console, kBrightWhite);
    PrintLine(console, "                     W e l c o m e   T o   T o l v a n e ' s !");
    PrintLine(console, "                     _________________________________________");
    SetColour(console, kLightBlue);
    PrintLine(console);
    // Each inner list is one paragraph. The last one breaks off in mid-sentence and
    // DrawWelcomePage2 carries it on, so the two texts must be changed together.
    const std::initializer_list<const char*> groups[] = {
        {"Tolvane's is the ultimate classified advertising door, it offers features found",
         "no where else, including the following:"},
        {"- Support for most all popular door interface file formats, including RBBS-PC,",
         "  PCBoard 11.8 and up, Wildcat!, TriBBS and more! Supports the DOOR.SYS standard",
         "  which makes it compatible with practically any BBS type."},
        {"- Unlimited ad database, you are only limited by drive space available."},
        {"- Supports non-standard interrupt and IRQ levels and COM ports 1-8, also",
         "  supports baud rates up to 115,200 locked DTE using NO fossil driver!"},
        {"- Fully supports multinode Bulletin Board Systems and thus locks and unlocks",
         "  it's files appropriately."},
        {"- Easy to setup and maintain."},
        {"All of the above listed features and more are available in the Tolvane's online",
         "door. This easy to use installation utility, will have you up and running in no"},
    };
    for (const auto& group : groups) {
        PrintLines(console, group);
        PrintLine(console);
    }
    SetColour(console, kBrightWhite);
}

void DrawWelcomePage2(Console& console) {
    ClearScreen(console);
    SetColour(console, kLightBlue);
    // The closing "" prints as an empty line and sets the prompt apart from the text.
    PrintLines(console,
               {"time at all, the installation process will create the required configuration",
                "and batch files to run the door, please be sure to follow the instructions",
                "included within the KESTRUN.DOC file before beginning installation.", ""});
    SetColour(console, kBrightWhite);
}

void DrawTitleScreen(Console& console) {
    DrawHeading(console);
    SetColour(console, kBrightWhite);
    PrintLine(console);
    PrintLine(console,
              "        * Please read the KESTRUN.DOC file before beginning installation! *");
    PrintLine(console);
}

void DrawConfigSetup(Console& console) {
    DrawHeading(console);
    DrawBanner(console, "                                (CONFIGURATION SETUP)");
    PrintLine(console,
              "The following information is required in order to setup Tolvane's to meet your");
    PrintLine(console, "needs...");
    // The explanation above keeps the banner's yellow; the questions that follow get bright white.
    SetColour(console, kBrightWhite);
}

void DrawBatchSetup(Console& console) {
    DrawHeading(console);
    DrawBanner(console, "                                 (BATCH FILE SETUP)");
    PrintLine(console,
              "The following configuration information is needed to properly configure the");
    PrintLine(console, "batch files Tolvane's uses...");
    SetColour(console, kBrightWhite);
}

void DrawConfigSummaryPage1(Console& console, const InstallerAnswers& answers) {
    DrawSummaryTop(console, "                              (CONFIGURATION SUMMARY)", kCheckLine);
    PrintField(console, "Configuration filename & path   : ", answers.configPath);
    PrintField(console, "Door interface filename & path  : ", answers.dropFilePath);
    PrintField(console, "The name of your BBS is         : ", answers.boardName);
    PrintField(console, "System operators FIRST name is  : ", answers.sysopFirstName);
    PrintField(console, "System operators LAST name is   : ", answers.sysopLastName);
    PrintText(console, "Communication port to be used   : ");
    PrintLine(console, answers.protocolPort);
    SetColour(console, kBrightWhite);
    PrintLine(console);
}

void DrawConfigSummaryPage2(Console& console, const InstallerAnswers& answers) {
    DrawSummaryTop(console, "                              (CONFIGURATION SUMMARY)", kCheckLine);
    PrintText(console, "Communication port locked baud  : ");
    PrintLine(console, answers.protocolSpeed);
    // Fills the space of the fields this page lacks: 1 + 10 + 1 lines again make 12, which keeps
    // the prompt on the same row as on page 1.
    for (int i = 0; i < 10; ++i) PrintLine(console);
    SetColour(console, kBrightWhite);
    PrintLine(console);
}

void DrawBatchSummary(Console& console, const InstallerAnswers& answers) {
    DrawSummaryTop(console, "                              (BATCH FILE SETUP SUMMARY)",
                   kBatchCheckLine);
    PrintField(console, "Batch file filename & path      : ", answers.batchPath);
    PrintField(console, "Path to your Tolvane's directory: ", answers.doorDirectory);
    PrintField(console, "Path to your BBS directory      : ", answers.bbsDirectory);
    PrintField(console, "Name of your BBS batch file     : ", answers.bbsStartBatch);
    // Four fields take 8 lines, so 3 empty ones and the final one bring the total to the same 12.
    // Adding a field here means taking two of these away.
    for (int i = 0; i < 3; ++i) PrintLine(console);
    SetColour(console, kBrightWhite);
    PrintLine(console);
}

void DrawSaveConfigFile(Console& console, const InstallerAnswers& answers) {
    DrawHeading(console);
    DrawBanner(console, "                                   (SAVE SETUP)");
    PrintLine(console, "                 YOUR CONFIGURATION INFORMATION IS BEING SAVED...");
    // Stays in force for the batch file and initializing lines, which set no colour themselves.
    SetColour(console, kLightGreen);
    PrintLine(console);
    PrintText(console, "Creating Tolvane's configuration file  : ");
    PrintLine(console, answers.configPath);
}

void DrawSaveBatchFile(Console& console, const InstallerAnswers& answers) {
    // Neither clears nor sets a colour: it relies on DrawSaveConfigFile having drawn the screen.
    // The label is padded so that its colon stands under the one of the configuration file line.
    PrintLine(console);
    PrintText(console, "Creating Tolvane's start up batch file : ");
    PrintLine(console, answers.batchPath);
}

void DrawWriteFailure(Console& console, const std::string& failure) {
    SetColour(console, kLightRed);
    PrintLine(console, failure);
    // Without this, a failure on the configuration file would leave the batch file line after it
    // red as well.
    SetColour(console, kLightGreen);
}

void DrawInitializing(Console& console) {
    PrintLine(console);
    PrintLine(console, "Initializing Tolvane's files, please wait...");
    CountingPause(console, 8000);
}

void DrawCompletion(Console& console, const std::vector<std::string>& failures) {
    DrawHeading(console);
    DrawBanner(console, "                               (INSTALLATION COMPLETE)");
    PrintLine(console,
              "Your Tolvane's installation is complete! Refer to TOLVANES.DOC for instructions");
    PrintLine(console, "on using the Tolvane's online door.");
    // The completion text above is shown either way; failures are added below it in the order of
    // the vector, and an empty vector leaves no gap.
    if (!failures.empty()) {
        SetColour(console, kLightRed);
        for (const std::string& failure : failures) PrintLine(console, failure);
    }
    SetColour(console, kBrightWhite);
    PrintLine(console);
}

void DrawClosing(Console& console, bool clear) {
    // Without the clear, the text starts at the cursor, below what is already on the screen.
    if (clear) ClearScreen(console);
    SetColour(console, kLightGreen);
    PrintLines(console,
               {"Thank you for using Kestrun, we hope you found this utility to make",
                "installing and configuring the Tolvane's online door extremely easy. You may",
                "rerun this utility at anytime if you wish to change your current Tolvane's",
                "configuration."});
    // Light grey is the usual colour of a PC text screen, so later output does not stay green.
    SetColour(console, kLightGrey);
}
