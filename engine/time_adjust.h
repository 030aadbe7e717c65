// The time adjustment: minutes added to or taken from the caller's time in the door.
#pragma once

// Adds minutes (possibly negative) to the caller's deadline and to timeAdjustment; time is
// taken down to none left, never below.
void AdjustTime(int minutes);
