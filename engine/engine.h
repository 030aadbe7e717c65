// What the set-up (setup/ and setup/dropfiles/) may call in the engine: this header is the one
// way in from there. The set-up writes its start-up and close-down texts with the output engine,
// reads keys with the input operations, queues and drains the caller's line through the
// caller-line helpers, starts and reads the time limit, and installs its close-down as the way
// the engine ends a visit. The engine calls back into the set-up only through setup/setup.h.
#pragma once

#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/output.h"
#include "engine/time_limit.h"
#include "engine/visit_end.h"
