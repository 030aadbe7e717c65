// The line to the caller: SendRemote, the caller's bytes as the line carries them, the carrier
// test, the carrier-loss sequence, and the transmit-queue wait that never drops a byte.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "device/serial.h"
#include "device/window.h"
#include "engine/caller_charset.h"
#include "engine/caller_line.h"
#include "engine/output.h"
#include "engine/time_limit.h"
#include "engine/visit_end.h"
#include "platform/clock.h"
#include "platform/terminal/local_keyboard.h"
#include "platform/terminal/terminal_view.h"
#include "platform/wait.h"
#include "setup/setup.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

namespace {

// How long a wait for room first sleeps: output streams at this pace. A line still full after
// it gets the local view drawn as it stands, then the wait sleeps until something happens.
constexpr int kStreamPaceMs = 50;
// Longest single sleep; a farther deadline is slept towards in steps.
constexpr double kLongestSleepSeconds = 3600;

// How long a drain waits on a queue that stands still. Real time: the line drains at its own
// pace whatever the door's clock says.
constexpr auto kDrainStall = std::chrono::seconds(5);

// The caller's output stream: the close-down's limit on the waits for room, and the batches a
// streaming display file gathers. The caller's bytes gathered while a display file streams:
// a line costs an append, and the line takes them a batch at a time, straight from here while
// it keeps up (a write costs the kernel much the same whatever it carries: 64 KB, a loopback
// socket's largest packet, in one write took a quarter off a 20 MB stream's time against two
// writes of 32 KB),
// else through the queue. What a full batch left when the line took only part of it goes into
// the queue as the queue makes room, a line at a time while the next batch is gathered, so that
// the line is kept fed instead of waiting for the door between batches. Two batches are held
// at most: the next full batch first hands on the whole of the pending one, waiting for room
// as ever.
struct CallerStream {
    // Seconds the waits for room may still take in all; unlimited until close-down limits it.
    double waitLeft = std::numeric_limits<double>::infinity();
    std::string gathered;
    bool gathering = false;
    bool handingOn = false;  // the batch is being handed on (and may wait for room)
    std::string pending;     // what the line did not take of a full batch, from pendingAt
    std::size_t pendingAt = 0;
};

constexpr std::size_t kBatchBytes = 8 * kComQueueSize;
CallerStream stream;

// Puts into the queue what of the pending batch fits in it now, without waiting; in pieces of
// half the queue at least, so that a line's worth of room is not a write of its own.
void TopUpPending(CallerStream& s) {
    if (s.pendingAt == s.pending.size()) return;
    int sent = 0, waiting = 0, error = 0;
    ComOutputStatus(CallerPort(), sent, waiting, error);
    const std::size_t room = error == 0 ? static_cast<std::size_t>(kComQueueSize - waiting) : 0;
    const std::size_t left = s.pending.size() - s.pendingAt;
    const std::size_t n = std::min(room, left);
    if (n == 0 || (n < left && n < static_cast<std::size_t>(kComQueueSize / 2))) return;
    ComWrite(CallerPort(), std::string_view(s.pending).substr(s.pendingAt, n), error);
    if (error == 0) s.pendingAt += n;
}

// Queues what was gathered. Whatever is printed while the batch waits for room is queued
// directly, not gathered, and a call made meanwhile leaves the batch to the call under way.
// A full batch (keep) may leave what the line does not take at once pending; every other
// call hands everything on, the pending rest first.
void HandOnGathered(CallerStream& s, bool keep = false) {
    if ((s.gathered.empty() && s.pendingAt == s.pending.size()) || s.handingOn) return;
    s.handingOn = true;
    const bool was = s.gathering;
    s.gathering = false;
    QueueForCaller(std::string_view(s.pending).substr(s.pendingAt));
    s.pending.clear();
    s.pendingAt = 0;
    // While the line keeps up, the batch goes to it at once, whole or in part, in one write;
    // what is left goes through the queue at the line's pace.
    std::string_view rest = s.gathered;
    int taken = 0, error = 0;
    if (!rest.empty()) ComWriteNow(CallerPort(), rest, taken, error);
    rest.remove_prefix(static_cast<std::size_t>(taken));
    if (keep && !rest.empty() && s.waitLeft > 0) {
        s.pendingAt = static_cast<std::size_t>(taken);
        s.pending.swap(s.gathered);
        TopUpPending(s);
    } else {
        QueueForCaller(rest);
    }
    s.gathering = was;
    s.gathered.clear();  // keeps the room made
    s.handingOn = false;
}

// Adds bytes to the batch being gathered, handing on a full batch first.
void Gather(CallerStream& s, std::string_view bytes) {
    if (s.gathered.size() + bytes.size() > kBatchBytes) HandOnGathered(s, true);
    TopUpPending(s);
    s.gathered.append(bytes);
}

// True while bytes for the caller are gathered rather than queued.
bool Gathering(const CallerStream& s) {
    return s.gathering && !s.handingOn;
}

// True once the waits for room are used up: bytes that do not fit are dropped.
bool LineGivenUp() {
    return stream.waitLeft <= 0;
}

// Milliseconds from now to the deadline (door clock), at least 1.
int MillisecondsUntil(double deadline) {
    const double left = std::min(deadline - ClockSecondsSinceStartDay(), kLongestSleepSeconds);
    return std::max(static_cast<int>(std::ceil(left * 1000)), 1);
}

// The second of the door's clock at which the caller's time is up.
double TimeUpAt() {
    return static_cast<double>(ClockWholeMinutes() + MinutesLeft()) * 60;
}

// Sleeps until the driver reports room or a change of the line, a signal or a local key
// arrives, or the deadline comes; the time slept counts against a limited wait.
void WaitForRoom(double deadline) {
    const double start = ClockSecondsSinceStartDay();
    if (std::isfinite(stream.waitLeft)) deadline = std::min(deadline, start + stream.waitLeft);
    const int ms = MillisecondsUntil(deadline);
    if (!WaitForEventWhileStreaming(std::min(ms, kStreamPaceMs)) && ms > kStreamPaceMs)
        WaitForEvent(MillisecondsUntil(deadline));
    if (std::isfinite(stream.waitLeft)) stream.waitLeft -= ClockSecondsSinceStartDay() - start;
}

// The caller's line has taken no byte for the keyboard time-out: the caller is taken to be
// gone, and the visit ends the way the keyboard time-out ends it, its texts not waited for.
[[noreturn]] void EndStalledVisit() {
    DoorLog("caller's line took nothing for " +
            std::to_string(static_cast<long>(door.keyboardTimeout)) + " seconds: caller let go");
    LimitCallerOutputWait(0);
    DoorPrint("Sorry, but your keyboard time has expired!", 1, 1, kLightRed);
    EndVisit();
}

// The caller's time ran out while the door waited for room: the time-up end, its texts not
// waited for. Returns when that end is already under way.
void EndTimeUpInOutput() {
    LimitCallerOutputWait(0);
    TimeWarnings(MinutesLeft());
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
    if (Gathering(stream)) {
        Gather(stream, bytes);
        return;
    }
    // A text longer than the whole queue goes in pieces that each fit.
    while (bytes.size() > static_cast<size_t>(kComQueueSize)) {
        QueueForCaller(bytes.substr(0, kComQueueSize));
        bytes.remove_prefix(kComQueueSize);
    }
    int lastWaiting = -1;
    double stillSince = -1;  // when the line last took a byte; read once the text has to wait
    for (;;) {
        int error = 0;
        ComWrite(CallerPort(), bytes, error);
        if (error != kComQueueFull) return;
        int sent = 0, waiting = 0;
        ComOutputStatus(CallerPort(), sent, waiting, error);
        if (!CarrierPresent()) HandleCarrierLoss();
        if (LineGivenUp()) return;
        const double now = ClockSecondsSinceStartDay();
        if (stillSince < 0 || sent > 0 || (lastWaiting >= 0 && waiting < lastWaiting))
            stillSince = now;
        lastWaiting = waiting;
        const double stallEnd = stillSince + door.keyboardTimeout;
        if (now >= stallEnd) EndStalledVisit();
        const bool closingDown = std::isfinite(stream.waitLeft);
        if (!closingDown && MinutesLeft() <= 0) {
            EndTimeUpInOutput();
            return;
        }
        KeyboardHasKey();  // keys typed meanwhile wait in the decoder, not on the terminal
        ViewChanged();     // output streams: the local view draws at its own pace
        WaitForRoom(closingDown ? stallEnd : std::min(stallEnd, TimeUpAt()));
    }
}

void LimitCallerOutputWait(double seconds) {
    stream.waitLeft = std::min(stream.waitLeft, std::max(seconds, 0.0));
}

void StreamingText(bool on) {
    KeyboardLookLess(on);
    StatusLineStreaming(on);
    PauseGathering();
    if (LocalMode()) return;
    stream.gathering = on;
    int error = 0;
    ComHoldOutput(CallerPort(), on, error);
}

bool PauseGathering() {
    const bool was = stream.gathering;
    HandOnGathered(stream);
    stream.gathering = false;
    return was;
}

void ResumeGathering(bool wasGathering) {
    stream.gathering = wasGathering && !LocalMode();
}

void DrainCallerQueue() {
    HandOnGathered(stream);
    if (LocalMode() || LineGivenUp()) return;
    int error = 0;
    ComPushOutput(CallerPort(), error);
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
        WaitForEvent(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          kDrainStall - (now - since))
                                          .count()) +
                     1);
    }
}

std::string_view CallerLineBytes(std::string_view cp437, std::string& buffer) {
    if (door.callerUtf8 != 1) return cp437;
    AppendCp437ForUtf8Line(buffer, cp437);
    return buffer;
}

void SendRemote(std::string_view s) {
    if (LocalMode()) return;
    if (!CarrierPresent()) HandleCarrierLoss();
    std::string buffer;
    QueueForCaller(CallerLineBytes(s, buffer));
}

bool CarrierPresent() {
    return LocalMode() || ComCarrierDetect(CallerPort());
}

void HandleCarrierLoss() {
    SetLocalColour(kLightRed, kBlack);
    PrintLocal("", 1);
    PrintLocal("Carrier Dropped...", 1);
    DoorLog("carrier lost");
    door.baudRate = 1;
    EndVisit();
}

void EchoRemote(std::string_view text) {
    if (door.echoMask.empty()) {
        SendRemote(text);
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) SendRemote(door.echoMask);
}

void EchoLocal(std::string_view text) {
    if (door.echoMask.empty()) {
        PrintLocal(text, 0);
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) PrintLocal(door.echoMask, 0);
}

// The caller's echo goes out before the local window shows it: the caller waits for it.
void EchoText(std::string_view text) {
    EchoRemote(text);
    EchoLocal(text);
}

void PushRemote() {
    if (LocalMode()) return;
    HandOnGathered(stream);
    int error = 0;
    ComPushOutput(CallerPort(), error);
}
