// Reading the caller's keys: the bytes of the receive queue, through the caller's character set
// (UTF-8 back to CP437 under the UTF8 item) and the caller's key decoder, one key at a time;
// echoing keys and erasing the last one.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "device/serial.h"
#include "engine/caller_charset.h"
#include "engine/caller_key_decoder.h"
#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/clock.h"
#include "state/door_state.h"

namespace {

CallerKeyDecoder callerKeys;
Utf8Reader callerUtf8;

// Milliseconds on the door's clock.
int64_t NowMs() {
    return std::llround(ClockSecondsSinceStartDay() * 1000);
}

// Feeds the caller's bytes to the key decoder (UTF-8 read back to CP437 under UTF8); timeNow
// gives the time, read only for bytes of an escape sequence.
template <typename TimeNow>
void FeedBytes(std::string_view bytes, TimeNow timeNow) {
    for (char c : bytes) {
        int byte = static_cast<uint8_t>(c);
        if (door.callerUtf8 == 1) byte = Utf8ReaderFeed(callerUtf8, static_cast<uint8_t>(byte));
        if (byte < 0) continue;
        const bool timed =
            CallerKeyPending(callerKeys) || CallerKeyMayHold(static_cast<uint8_t>(byte));
        CallerKeyFeed(callerKeys, static_cast<uint8_t>(byte),
                      timed ? timeNow() : callerKeys.lastByteMs);
    }
}

// Moves what waits in the receive queue into the key decoder and ends a sequence held too long.
// Only once the decoded keys are used up, so that a flood waits in the queue, which holds it
// within bounds, not in the decoder.
void PumpCallerBytes() {
    int count = 0, error = 0;
    if (callerKeys.keys.empty()) ComInputCount(CallerPort(), count, error);
    if ((error != 0 || count <= 0) && !CallerKeyPending(callerKeys)) return;
    // The time matters only to an escape sequence, held or starting: the clock is read for
    // those, not for every key, whose echo then goes out sooner.
    std::optional<int64_t> now;
    const auto timeNow = [&now] { return now ? *now : *(now = NowMs()); };
    if (error == 0 && count > 0) {
        FeedBytes(ComRead(CallerPort(), std::min(count, kComReadMax), error), timeNow);
    }
    if (CallerKeyPending(callerKeys)) CallerKeyTick(callerKeys, timeNow());
}

}  // namespace

int RemoteKeysWaiting() {
    if (LocalMode()) return 0;
    if (!CarrierPresent()) HandleCarrierLoss();
    PumpCallerBytes();
    return static_cast<int>(callerKeys.keys.size());
}

std::string ReadRemoteChar() {
    if (RemoteKeysWaiting() <= 0) return "";
    return CallerKeyNext(callerKeys);
}

void FeedCallerBytes(std::string_view bytes) {
    FeedBytes(bytes, NowMs);
}

std::string ReadRemoteKey() {
    if (LocalMode()) return "";
    return RemoteKeysWaiting() > 0 ? ReadRemoteChar() : "";
}

int DropCallerInput() {
    if (LocalMode()) return 0;
    int count = 0, error = 0;
    int dropped = static_cast<int>(callerKeys.keys.size()) + (CallerKeyPending(callerKeys) ? 1 : 0);
    for (int rounds = 0; rounds < 64; ++rounds) {
        ComInputCount(CallerPort(), count, error);
        if (error != 0 || count <= 0) break;
        dropped +=
            static_cast<int>(ComRead(CallerPort(), std::min(count, kComReadMax), error).size());
        if (error != 0) break;
    }
    ResetRemoteKeys();
    return dropped;
}

int RemoteKeyDueMs() {
    if (LocalMode() || !CallerKeyPending(callerKeys)) return -1;
    return static_cast<int>(std::max<int64_t>(CallerKeyFlushAt(callerKeys) - NowMs(), 0));
}

void ResetRemoteKeys() {
    callerKeys = CallerKeyDecoder{};
    callerUtf8 = Utf8Reader{};
}

void EchoKey(std::string_view key) {
    EchoText(key);
}

namespace {

// True when another of the caller's keys is decoded or its bytes are in the receive queue.
bool RemoteKeyWaits() {
    if (LocalMode()) return false;
    if (!callerKeys.keys.empty()) return true;
    int count = 0, error = 0;
    ComInputCount(CallerPort(), count, error);
    return error == 0 && count > 0;
}

}  // namespace

// A key that leaves the input open puts out its echo alone: it leaves at once, before the local
// window shows it, unless more keys wait (their echoes then leave together).
void EchoTypedKey(std::string_view key) {
    EchoRemote(key);
    if (!RemoteKeyWaits()) PushRemote();
    EchoLocal(key);
}

void EraseLastChar(std::string& text) {
    if (text.empty()) return;
    text.pop_back();
    SendRemote("\b \b");
    if (!RemoteKeyWaits()) PushRemote();
    PrintLocal("\b \b", 0);
}
