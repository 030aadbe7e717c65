// The ads as Read shows them with the item SAFEADS: an ad's colour codes take effect, its macro
// words show as the text the caller typed, and the reader's colour comes back after each ad.
#pragma once

#include "engine/display_file.h"

// A line writer for the ad database, to be made just before ShowFile: the colours in force now
// are the reader's. Each line shows its colour codes only (WriteColourCodesOnly); where a line
// of codes changed the colour, the reader's colour is set again before the next rule line,
// which closes the ad (or, in the heading, opens its text).
LineWriter SafeAdWriter();
