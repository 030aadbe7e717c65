// The kit's operations: everything the door's own dialogue needs to serve a caller.
#pragma once

#include "kit/close_door.h"
#include "kit/console.h"
#include "kit/display_file.h"
#include "kit/door_state.h"
#include "kit/further_ops.h"
#include "kit/input.h"
#include "kit/kit_command.h"
#include "kit/macro.h"
#include "kit/output.h"
#include "kit/status_line.h"
#include "kit/sysop_keys.h"
#include "kit/time_limit.h"
