// Termination signals during a visit: the orderly end through the close-down, and the in-use
// marker's removal when the program has to stop hard.
#pragma once

// Makes SIGTERM, SIGHUP and SIGINT end the visit through CloseDoor from the next wait.
void WatchEndRequests();
// Has a hard stop remove the in-use marker while this node still owns it (inUseFileMade 1).
void RemoveMarkerOnHardStop();
