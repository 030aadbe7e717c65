// DoorPause: waits a number of seconds on the door's clock (which runs on past midnight),
// watching the carrier, asleep in the wait between checks; and the pause after a file transfer,
// which drops the caller's input until the line is quiet.
#include <algorithm>
#include <cmath>

#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/wait.h"

namespace {

// Longest sleep of a remote pause between two carrier checks (the serial driver also wakes the
// wait when the carrier changes).
constexpr int kCarrierCheckMs = 1000;

}  // namespace

void DoorPause(int seconds, int dropInputSeconds) {
    const double start = ClockSecondsSinceStartDay();
    const double end = start + std::max(seconds, 0);
    const double dropUntil = start + std::clamp(dropInputSeconds, 0, std::max(seconds, 0));
    bool dropping = dropInputSeconds > 0;
    for (;;) {
        if (!LocalMode() && !CarrierPresent()) HandleCarrierLoss();
        const double now = ClockSecondsSinceStartDay();
        if (dropping) {
            DropCallerInput();  // once more when the time to drop is up
            dropping = now < dropUntil;
        }
        const double left = (dropping ? dropUntil : end) - now;
        if (left <= 0) return;
        int ms = static_cast<int>(std::ceil(left * 1000));
        if (!LocalMode()) ms = std::min(ms, kCarrierCheckMs);
        KeyboardHasKey();  // keys typed meanwhile wait in the decoder, not on the terminal
        WaitForEvent(std::max(ms, 1));
    }
}

void DoorPauseDroppingInput(int seconds) {
    const double start = ClockSecondsSinceStartDay();
    const double bound = start + std::max(seconds, kQuietBoundSeconds);
    double lastInput = start;
    for (;;) {
        if (!LocalMode() && !CarrierPresent()) HandleCarrierLoss();
        const double now = ClockSecondsSinceStartDay();
        if (DropCallerInput() > 0) lastInput = now;
        const double end =
            std::min(std::max(start + std::max(seconds, 0), lastInput + kQuietSeconds), bound);
        const double left = end - now;
        if (left <= 0) return;
        int ms = static_cast<int>(std::ceil(left * 1000));
        if (!LocalMode()) ms = std::min(ms, kCarrierCheckMs);
        KeyboardHasKey();
        WaitForEvent(std::max(ms, 1));
    }
}
