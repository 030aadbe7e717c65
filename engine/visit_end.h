// How the engine ends a visit (carrier lost, time up, keyboard time-out, the sysop's F8): through
// the close-down the set-up installs. The close-down says its good-bye with the engine, so the
// engine holds it by this one pointer rather than by name.
#pragma once

using VisitEnd = void (*)();

// Installs the close-down that EndVisit runs.
void SetVisitEnd(VisitEnd end);
// Runs the installed close-down, which never returns; without one, ends the program.
[[noreturn]] void EndVisit();
