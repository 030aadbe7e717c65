// What the engine (engine/) may call in the set-up: this header is the one way in from there.
// The engine ends a visit through the close-down (carrier loss, time up, keyboard time-out),
// polls the local keyboard and runs the sysop's shell through the local console, redraws the
// status line, and writes the door log. The set-up calls into the engine only through
// engine/engine.h.
#pragma once

#include "setup/close_door.h"
#include "setup/console.h"
#include "setup/door_log.h"
#include "setup/status_line.h"
