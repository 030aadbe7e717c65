// The line to the caller and the local window: SendRemote, PrintLocal, the carrier test, the
// carrier-loss sequence, and the transmit-queue wait that never drops a byte.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "device/serial.h"
#include "device/window.h"
#include "engine/caller_line.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "platform/local_keyboard.h"
#include "platform/terminal_view.h"
#include "platform/wait.h"
#include "setup/setup.h"
#include "state/door_state.h"

namespace {

// Longest sleep while the queue drains, so that a hang-up is noticed quickly.
constexpr int kQueueWaitMaxMs = 50;

// How long the transmit queue may stand still before a drain gives up on it. Real time: the
// line drains at its own pace whatever the door's clock says.
constexpr auto kDrainStall = std::chrono::seconds(5);

// Milliseconds the port needs to send this many bytes (ten bits a byte), at least 1.
int DrainMilliseconds(int bytes) {
    double rate = door.baudRate > 1 ? door.baudRate : 19200;
    int ms = static_cast<int>(std::ceil(bytes * 10 * 1000.0 / rate));
    return std::clamp(ms, 1, kQueueWaitMaxMs);
}

}  // namespace

bool LocalMode() {
    return door.baudRate == 1;
}

int CallerPort() {
    return static_cast<int>(door.comPort);
}

int LocalCursorColumn() {
    int row = 0, column = 1, error = 0;
    WinGetCursor(door.currentWindow, row, column, error);
    return error == 0 ? column : 1;
}

std::string ClockHoursMinutes() {
    return ClockTimeText().substr(0, 5);
}

void QueueForCaller(std::string_view bytes) {
    if (LocalMode() || bytes.empty()) return;
    // A text longer than the whole queue goes in pieces that each fit.
    while (bytes.size() > static_cast<size_t>(kComQueueSize)) {
        QueueForCaller(bytes.substr(0, kComQueueSize));
        bytes.remove_prefix(kComQueueSize);
    }
    const int length = static_cast<int>(bytes.size());
    for (;;) {
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(CallerPort(), sent, waiting, error);
        if (error != 0 || length + waiting <= kComQueueSize) {
            ComWrite(CallerPort(), bytes, error);
            if (error != kComQueueFull) return;
            waiting = kComQueueSize;
        }
        if (!CarrierPresent()) HandleCarrierLoss();
        KeyboardHasKey();  // keys typed meanwhile wait in the decoder, not on the terminal
        ViewChanged();     // output streams: the local view draws at its own pace
        WaitForEventWhileStreaming(DrainMilliseconds(length + waiting - kComQueueSize));
    }
}

void DrainCallerQueue() {
    if (LocalMode()) return;
    int lastWaiting = -1;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(CallerPort(), sent, waiting, error);
        if (error != 0 || waiting == 0 || !CarrierPresent()) return;
        auto now = std::chrono::steady_clock::now();
        if (waiting != lastWaiting) {
            lastWaiting = waiting;
            since = now;
        } else if (now - since >= kDrainStall) {
            return;
        }
        WaitForEvent(DrainMilliseconds(waiting));
    }
}

void SendRemote(std::string_view s) {
    if (LocalMode()) return;
    if (!CarrierPresent()) HandleCarrierLoss();
    std::string buffer;
    QueueForCaller(CallerLineBytes(s, buffer));
}

void PrintLocal(std::string_view s, int newLine) {
    int error = 0;
    if (!s.empty()) WinWrite(door.currentWindow, s, error);
    if (newLine == 1) WinWrite(door.currentWindow, "\r\n", error);
}

bool CarrierPresent() {
    if (LocalMode()) return true;
    ModemStatus status;
    int error = 0;
    ComModemStatus(CallerPort(), status, error);
    return error == 0 && status.dcd != 0;
}

void HandleCarrierLoss() {
    SetLocalColour(12, 0);
    PrintLocal("", 1);
    PrintLocal("Carrier Dropped...", 1);
    DoorLog("carrier lost");
    door.baudRate = 1;
    CloseDoor();
}

void EchoText(std::string_view text) {
    if (door.echoMask.empty()) {
        PrintLocal(text, 0);
        SendRemote(text);
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        PrintLocal(door.echoMask, 0);
        SendRemote(door.echoMask);
    }
}
