// The installer's dialogue: the walk through its screens as a state machine, from the
// start-up notice to the closing text, writing the two files once per configuration.
#pragma once

#include "installer/console.h"

// The screens of the dialogue, in their first order.
enum class InstallerStep {
    StartNotice,
    Welcome,
    Title,
    ConfigSetup,
    ConfigSummary,
    ConfigSummaryPage2,
    BatchSetup,
    BatchSummary,
    Save,
    Completion,
    Closing,
    InputEnded,
    Done,
};

// Runs the whole dialogue on the console until the sysop leaves or the input ends; false when
// some file could not be written.
bool RunInstaller(Console& console);
