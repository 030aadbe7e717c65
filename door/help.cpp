// The built-in help text of the H option, greeting the caller by name.
#include <string>

#include "door/door.h"
#include "engine/kit_command.h"
#include "engine/output.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

// One row of the help screen: the colour is handed to DoorPrint as it stands, and an empty text
// gives a blank row.
struct HelpLine {
    int colour;
    const char* text;
};

// Lines 2 to 60; line 1 carries the caller's name.
const HelpLine kHelpLines[] = {
    {10, "advertisement out to the public. The door offers great flexibility, and more"},
    {10, "features than found anywhere! The following instructions are designed to help"},
    {10, "you make the most out of Tolvane's many features. Upon entering the Tolvane's"},
    {10, "door you will be presented with Tolvane's colorful main menu, the following"},
    {10, "are your options which will be displayed at the main menu..."},
    {10, ""},
    {15, "<E> ----> Enter A New Ad"},
    {15, "<R> ----> Read Current Ad's"},
    {15, "<D> ----> Download Ad Database"},
    {15, "<H> ----> Help Using Tolvane's"},
    {15, "<N> ----> Read Newsletter"},
    {15, "<Q> ----> Quit Back To BBS"},
    {10, ""},
    {10, "As you can see from above there are a total of 6 menu options, the following"},
    {10, "list each option and describes it's function..."},
    {10, ""},
    {10, "Enter A New Ad - This option allows you to enter a new ad into the Tolvane's"},
    {10, "database which will be saved and displayed to other users of the Tolvane's"},
    {10, "door when they select the Read Current Ad's option. After selecting this"},
    {10, "option you will be taken to Tolvane's editor, where you may begin typing"},
    {10, "your ad, simply enter each line pressing the <ENTER> key at the end of each"},
    {10, "line. When you are finished entering your text, press <ENTER> on a blank line"},
    {10, "@MORE@"},
    {10, "and you will be presented with the edit menu, where you may List Your Ad"},
    {10, "which is useful to find typing errors, Re-edit Your Ad where you may go back    "},
    {10, "to correct any errors, Save Your Ad which will actually add your ad to the"},
    {10, "Tolvane's database or Abort Your Ad which will return you to the Tolvane's"},
    {10, "main menu and abandon your currently entered ad."},
    {10, ""},
    {10, "Read Current Ad's - This option allows you to read all Tolvane's which have"},
    {10, "been posted on the system recently."},
    {10, ""},
    {10, "Download Ad Database - This is a useful option which allows you to download"},
    {10, "the current Tolvane's database from this system to your system, so that"},
    {10, "you may read the database offline. This is great to use when you do not have"},
    {10, "a lot of online time. After selecting this option, Tolvane's will prepare the"},
    {10, "database by compressing the file, after this process has completed Tolvane's"},
    {10, "will present you with a list of protocols, select the protocol you wish to use"},
    {10, "by typing the letter of the option i.e: X for Xmodem CRC, Tolvane's will then"},
    {10, "begin the transfer when completed you will be returned to the main menu."},
    {10, ""},
    {10, "Help Using Tolvane's - This is the option you are now using and is where you"},
    {10, "can find useful information for the Tolvane's online door."},
    {10, ""},
    {10, "Read Newsletter - This option allows you to read a newsletter that the system"},
    {10, "@MORE@"},
    {10, "operator has posted, it's a good idea to check here often to read the latest"},
    {10, "news which may contain important information which your system operator, wants"},
    {10, "you to be aware of, this option will not be available if there currently is no"},
    {10, "newsletter.                                                                     "},
    {10, ""},
    {10, "Quit Back To BBS - This final option will close the Tolvane's door and you will"},
    {10, "be returned to the BBS, use this option when you are done using Tolvane's."},
    {10, ""},
    {10, "To make answering selections and prompts within the Tolvane's door easier,"},
    {10, "Tolvane's features ZoradUzur which does not require that you press <ENTER>"},
    {10, "at most prompts."},
    {10, ""},
    {15, "@WAIT@"},
};
static_assert(sizeof kHelpLines / sizeof kHelpLines[0] == 59);

}  // namespace

// Turns the caller's name into its display form through the kit's NAMECASE command, then prints
// the greeting and the table in order. It returns nothing and leaves the command fields of door
// changed.
void ShowHelp() {
    // KitCommand takes no parameters: its word and argument are read from door, so both must be
    // set before the call.
    door.commandWord = "NAMECASE";
    door.commandArgument = door.userName;
    KitCommand();
    // Copied at once, because commandResult is a field of the shared door state; the greeting then
    // does not depend on what later calls do to it.
    const std::string name = door.commandResult;
    ClearScreen();
    // This sentence runs on into the first table entry, so the two must be edited together. Its
    // fixed words take 60 columns, 21 before the name and 39 after, which leaves 20 for the name
    // on an 80-column row.
    DoorPrint("Welcome to Tolvane's " + name + "! Tolvane's is the BEST way to get your", 0, 1,
              kLightGreen);
    // @MORE@ and @WAIT@ get no special treatment in this loop. They go to DoorPrint like any other
    // text, so their place in the table alone decides when they come up. Each entry is followed by
    // one line end, the blank ones included.
    for (const HelpLine& line : kHelpLines) DoorPrint(line.text, 0, 1, line.colour);
}
