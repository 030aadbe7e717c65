// The node in-use test: one caller at a time in the door's shared directory, kept by a marker
// file that this node creates and close-down removes.
#pragma once

// Returns only when no other node is inside the door (the marker is then this node's);
// otherwise says so and ends the visit through CloseDoor.
void CheckNodeInUse();
