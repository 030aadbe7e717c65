// The kit command dispatcher: commandWord and commandArgument in, commandResult out.
#pragma once

// Runs the command named by the first four letters of door.commandWord.
void KitCommand();
