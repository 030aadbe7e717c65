// The in-use marker of a node: a file that stands while one node is inside, with a lock that
// the node holds on it for as long as it lives. The kernel drops the lock however the process
// ends (SIGKILL, a crash), so a marker whose lock can be taken has no owner left.
#pragma once

#include <string>
#include <string_view>

enum MarkerOutcome {
    kMarkerMade = 0,   // there was none: this process made it and holds it
    kMarkerTakenOver,  // a stale one in the caller's form was replaced by this process's own
    kMarkerBusy,       // a live node holds it, or it is a marker this program does not own
    kMarkerFailed,     // it could not be made (read-only directory, disk full, ...)
};

struct MarkerClaim {
    MarkerOutcome outcome = kMarkerFailed;
    std::string staleContent;  // kMarkerTakenOver: what the stale marker said
    int error = 0;             // kMarkerFailed: the errno of the step that failed
};

// Tells whether a marker's content is in the program's own form (and so may be taken over
// once its owner is gone).
using MarkerFormTest = bool (*)(std::string_view content);

// Claims the marker `name` for this process, with `content` as its text. A marker under its
// name is always complete and, where the filesystem has locks, locked: it is made under a
// temporary name beside it and linked into place, and a stale one is replaced by a rename over
// it while its lock is held. A marker that is locked, not in the own form, not a regular file,
// or on a filesystem without locks is busy. The marker is removed at program end (also on a
// termination signal's hard stop) unless MarkerRelease ran first.
MarkerClaim MarkerClaimFor(const std::string& name, std::string_view content,
                           MarkerFormTest ownForm);

// Removes this process's marker, if it still stands under its name, and drops the lock.
void MarkerRelease();

// This process's id, which the marker's text names.
long MarkerProcessId();
