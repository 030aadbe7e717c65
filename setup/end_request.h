// Termination signals during a visit: the orderly end through the close-down.
#pragma once

// Makes SIGTERM, SIGHUP and SIGINT end the visit through CloseDoor from the next wait.
void WatchEndRequests();
