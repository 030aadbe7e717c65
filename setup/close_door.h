// Close-down: the one way out of a visit. Removes the marker, says good-bye, writes the drop
// file back, closes the port and ends the program with exit code 0.
#pragma once

[[noreturn]] void CloseDoor();
