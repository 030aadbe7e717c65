// What the engine (engine/) may call in the set-up: this header is the one way in from there.
// The engine polls the local keyboard and runs the sysop's shell through the local console,
// redraws the status line, and writes the door log. It ends a visit through the close-down the
// set-up installs (engine/visit_end.h), never by its name. The set-up calls into the engine only
// through engine/engine.h.
#pragma once

#include "setup/console.h"
#include "setup/door_log.h"
#include "setup/status_line.h"
