// The serial lines, served from the door's own thread: there is no driver thread. What the
// UART's interrupt and the timer tick did is done in the kit's waits (platform/wait.h) and in
// the door's looks at the line.
//
// Every wait watches each served line: for input always (hang-ups show all the same), for room
// while output waits in the transmit ring or a telnet line's wire buffer, polling afresh every
// second then. It reads what came into the receive ring and writes on what waits; a telnet line
// is decoded and its answers sent there too. On a device with modem lines the wait's time-out is
// cut to the next modem-line sample (every 55 ms), and a change of an input line ends the wait. A
// pseudo-terminal or a socket has no modem lines: its hang-up shows as POLLHUP, EIO or end of file.
//
// Outside a wait, a look at the line (its input, its output status, a device's modem status)
// serves it the same way with a poll() that does not block, at most once a clock tick and every
// eighth look, so that a display file streaming past pays neither a system call nor a clock
// read a line; a modem-line sample that is due is taken then. A hang-up is found by the waits,
// the looks and the writes. The receive ring keeps what fits: the rest is read and lost, as on a
// UART whose buffer is full, so that a flood costs what reading it costs.
//
// Output written while the transmit ring is empty is gathered (at most the ring's size, counted
// as queued) and goes in one write at the next wait, when it no longer fits, when the line is
// pushed, held, written around or closed, and at a write or a look made a while after it began.
// What the device does not take stays in the ring. Outside a wait it goes on while text streams
// (a held run filling, a batch written around the queue) and otherwise only once poll() says
// the device takes bytes: a pseudo-terminal whose caller stopped reading may take some without
// announcing it, and a writer waiting for room must not take that for the caller reading on.
#include "platform/line/serial_line.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/clock.h"
#include "platform/line/serial_inherited.h"
#include "platform/line/serial_line_record.h"
#include "platform/line/serial_transfer.h"
#include "platform/line/telnet_layer.h"
#include "platform/wait.h"

namespace {

constexpr uint8_t kNoLinesStatus = kLineDcd | kLineDsr | kLineCts;
// Held output (a display file streaming) goes to the device in runs of this many bytes rather
// than piece by piece.
constexpr std::size_t kHoldBytes = 4096;
constexpr int kLooksPerClockRead = 8;
constexpr int kRoomLookMs = 1000;

SerialLineRecord lines[kSerialLines];
std::atomic<bool> shutDown{false};  // set once, by the shutdown (maybe a signal handler)
pid_t ownerPid = 0;  // the process whose lines these are; a forked child leaves them alone
int watchedLine[2 * kSerialLines];  // the line of each poll entry the last watch made

// Sends gathered output, and queued output where poll() finds room, as far as the line takes
// it now; a due modem-line sample first (CTS may have come back).
void SendAll(SerialLineRecord& l) {
    LineSendGathered(l);
    if (!LineOutputPending(l)) return;
    LineSampleIfDue(l, LineNowMs());
    LineTransmitWhenWritable(l);
    l.heldUnsent = false;
}

// The wait's client: the entries of every served line, and the time-out cut to the next
// modem-line sample, and to a second while output waits: a pseudo-terminal makes room without
// waking a poll() that sleeps, so the wait looks again.
int Watch(pollfd* entries, int room, int& dueMs) {
    int count = 0;
    int64_t now = LineNowMs();
    for (int i = 0; i < kSerialLines; ++i) {
        int added = LineWatch(lines[i], entries + count, room - count);
        for (int k = 0; k < added; ++k) watchedLine[count + k] = i;
        count += added;
        const SerialLineRecord& l = lines[i];
        if (l.news) dueMs = 0;
        if (added > 0 && LineOutputPending(l) && (dueMs < 0 || dueMs > kRoomLookMs))
            dueMs = kRoomLookMs;
        if (!LineServed(l) || !l.hasLines) continue;
        int due = l.nextSampleMs > now ? static_cast<int>(l.nextSampleMs - now) : 0;
        if (dueMs < 0 || due < dueMs) dueMs = due;
    }
    return count;
}

// Serves what the wait's poll found; samples the modem lines that are due. True when bytes
// moved, a line hung up or an input line changed, here or since the last wait.
bool Serve(const pollfd* entries, int count) {
    bool woke = false;
    for (int k = 0; k < count; ++k) {
        SerialLineRecord& l = lines[watchedLine[k]];
        if (!LineServeEntry(l, entries[k])) continue;
        woke = true;
        l.lastLookTick = ClockCoarseTick();  // the wait has just read it
    }
    int64_t now = LineNowMs();
    for (SerialLineRecord& l : lines) {
        LineSampleIfDue(l, now);
        woke |= l.news;
        l.news = false;
    }
    return woke;
}

// Outside a wait, a look at the line serves it as a wait would, without blocking, at most once
// a clock tick (see Look).
void LookNow(SerialLineRecord& l) {
    LineSendGatheredIfOld(l);
    if (!LineServed(l)) {
        l.looksUnclocked = 0;
        return;
    }
    if (l.looksUnclocked < kLooksPerClockRead) return;
    l.looksUnclocked = 0;
    int64_t tick = ClockCoarseTick();
    if (tick == l.lastLookTick) return;
    l.lastLookTick = tick;
    pollfd entries[2];
    int count = LineWatch(l, entries, 2);
    if (count > 0 && poll(entries, static_cast<nfds_t>(count), 0) > 0)
        for (int k = 0; k < count; ++k) LineServeEntry(l, entries[k]);
    LineSampleIfDue(l, LineNowMs());
}

// A look at the line: only every few looks read the clock (and gathered output's age is seen
// to at every one), since a line of a display file streaming past is looked at several times.
inline void Look(SerialLineRecord& l) {
    if (++l.looksUnclocked < kLooksPerClockRead && l.gatheredBytes == 0) return;
    LookNow(l);
}

// The modem status of a device with modem lines, looked at first (a sample may be due); out of
// line, so that the status of a line without them stays a load.
[[gnu::noinline]] uint8_t DeviceModemStatus(SerialLineRecord& l) {
    Look(l);
    return l.modemStatus;
}

// Before every wait of the kit's, gathered output goes out; the wait's poll sends on what the
// rings hold.
void BeforeWait() {
    for (SerialLineRecord& l : lines) {
        LineSendGathered(l);
        l.heldUnsent = false;
    }
}

// Registers the lines with the waits, once.
void StartOnce() {
    if (ownerPid != 0) return;
    ownerPid = getpid();
    WaitSetBeforeEvery(BeforeWait);
    WaitSetClient({Watch, Serve});
}

bool Valid(int line) {
    return line >= 0 && line < kSerialLines;
}

}  // namespace

bool SerialLineAttach(int line, const char* path) {
    if (!Valid(line) || shutDown) return false;
    StartOnce();
    SerialLineRecord& l = lines[line];
    if (IsInheritedLinePath(path)) {
        InheritedLine given;
        if (!InheritedLineOpen(path, given)) return false;
        l.given = given;
        l.inherited = true;
        l.terminal = given.terminal;
        l.fd.store(given.in);
        l.outFd.store(given.out);
        return true;
    }
    int fd = SerialDeviceOpen(path);
    if (fd < 0) return false;
    l.inherited = false;
    l.terminal = true;
    l.fd.store(fd);
    l.outFd.store(fd);
    return true;
}

void SerialLineDetach(int line) {
    if (!Valid(line)) return;
    SerialLineRecord& l = lines[line];
    if (l.open.load()) return;
    if (l.inherited) {
        InheritedLineClose(l.given);
        l.fd.store(-1);
        l.inherited = false;
    } else {
        SerialDeviceClose(l.fd.exchange(-1));
    }
    l.outFd.store(-1);
}

int SerialLineOwnRate(int line) {
    if (!Valid(line)) return 0;
    const SerialLineRecord& l = lines[line];
    const int fd = l.fd.load();
    if (fd < 0 || !l.terminal) return 0;
    const int rate = SerialDeviceRate(fd);
    return rate > 0 ? rate : 0;
}

bool SerialLineOpen(int line, const SerialLineSettings& settings) {
    if (!Valid(line) || shutDown) return false;
    SerialLineRecord& l = lines[line];
    int fd = l.fd.load();
    if (fd < 0 || l.open.load()) return false;
    if (l.terminal) {
        if (!SerialDeviceSave(fd, l.saved)) return false;
        if (!SerialDeviceConfigure(fd, settings)) {
            SerialDeviceRestore(fd, l.saved);
            return false;
        }
        l.hasLines = l.saved.hasLines;
        SerialDeviceSetLines(fd, kLineDtr | kLineRts, true);
        // A line handed over mid-call keeps what the caller has typed.
        if (!l.inherited) SerialDeviceFlushInput(fd);
    } else {
        l.saved.valid = false;
        l.hasLines = false;
    }
    l.wire.clear();
    l.wireSent = 0;
    if (l.inherited) {
        InheritedLineSetNonBlocking(l.given);
        InheritedLineSendAtOnce(l.given);
        if (InheritedTelnet(l.given))
            l.telnet = TelnetStart(InheritedLineFirstUse(l.given), l.wire);
    }
    l.rx.Clear();
    l.tx.Clear();
    l.gatheredBytes = 0;
    l.held = false;
    l.heldUnsent = false;
    l.sent = 0;
    l.suspended = false;
    l.lastLookTick = 0;
    l.news = false;
    pollfd probe = {fd, 0, 0};
    l.hungUp = poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR));
    if (l.hasLines)
        LineStartSamples(l);
    else
        l.modemStatus = l.hungUp ? kNoLinesStatus & ~kLineDcd : kNoLinesStatus;
    l.open.store(true);
    SendAll(l);  // a telnet line's offers
    return true;
}

void SerialLineClose(int line) {
    if (!Valid(line)) return;
    SerialLineRecord& l = lines[line];
    LineSendGathered(l);  // as far as the line takes it now; the rings are discarded
    if (!l.open.load()) return;
    l.open.store(false);
    SerialDeviceRestore(l.fd.load(), l.saved);
    if (l.inherited) InheritedLineRestoreFlags(l.given);
    TelnetEnd(l.telnet);
    l.telnet = nullptr;
    l.wire.clear();
    l.wireSent = 0;
    l.rx.Clear();
    l.tx.Clear();
    l.heldUnsent = false;
}

bool SerialLineWrite(int line, std::string_view text) {
    if (!Valid(line)) return false;
    SerialLineRecord& l = lines[line];
    if (text.size() > l.tx.Room() - l.gatheredBytes) {
        SendAll(l);  // the writer waits for room: what waits goes first
        if (text.size() > l.tx.Room()) return false;
    }
    if (text.empty()) return true;
    if (!l.held) {
        LineSendGatheredIfOld(l);
        if (l.tx.Used() == 0 && LineServed(l)) {
            // Gathered until the kit waits, so that it leaves in one write.
            if (l.gatheredBytes == 0) l.gatheredSince = ClockCoarseTick();
            std::memcpy(l.gathered + l.gatheredBytes, text.data(), text.size());
            l.gatheredBytes += text.size();
            return true;
        }
    } else if (text.size() >= kHoldBytes) {
        // Held output comes in runs of kHoldBytes or more: each goes out at once while the line
        // keeps up.
        LineWriteDirect(l, text);
        if (text.empty()) return true;
    }
    std::size_t before = l.tx.Used();
    LineQueue(l, text);
    if (l.held && before < kHoldBytes && l.tx.Used() < kHoldBytes) {
        l.heldUnsent = true;  // a run is not full yet
    } else if (l.held && before < kHoldBytes) {
        LineTransmit(l);
        l.heldUnsent = false;
    }
    return true;
}

std::size_t SerialLineWriteNow(int line, std::string_view text) {
    if (!Valid(line)) return 0;
    SerialLineRecord& l = lines[line];
    LineSendGathered(l);
    LineTransmit(l);  // text streams: the device takes what it takes, announced or not
    std::string_view rest = text;
    LineWriteDirect(l, rest);
    return text.size() - rest.size();
}

void SerialLinePush(int line) {
    if (Valid(line)) SendAll(lines[line]);
}

void SerialLineHold(int line, bool on) {
    if (!Valid(line)) return;
    SerialLineRecord& l = lines[line];
    LineSendGathered(l);
    l.held = on;
    if (!on && l.heldUnsent) SendAll(l);
}

std::string SerialLineRead(int line, int maxCount) {
    std::string text;
    if (!Valid(line) || maxCount <= 0) return text;
    text.resize(static_cast<std::size_t>(maxCount));
    Look(lines[line]);
    std::size_t n = lines[line].rx.Take(reinterpret_cast<uint8_t*>(text.data()), text.size());
    text.resize(n);
    return text;
}

int SerialLineInputCount(int line) {
    if (!Valid(line)) return 0;
    Look(lines[line]);
    return static_cast<int>(lines[line].rx.Used());
}

void SerialLineOutputStatus(int line, int& sent, int& waiting) {
    sent = waiting = 0;
    if (!Valid(line)) return;
    SerialLineRecord& l = lines[line];
    Look(l);
    sent = l.sent;
    l.sent = 0;
    waiting = static_cast<int>(l.tx.Used() + l.gatheredBytes + LineWireWaiting(l));
}

uint8_t SerialLineModemStatus(int line) {
    if (!Valid(line)) return 0;
    const SerialLineRecord& l = lines[line];
    // A line without modem lines shows its hang-up where it is served: asked for at every line
    // of text sent, its status costs a load.
    return l.hasLines ? DeviceModemStatus(lines[line]) : l.modemStatus;
}

void SerialLineSetCtsFlow(int line, bool on) {
    if (Valid(line)) lines[line].ctsFlow = on;
}

void SerialLineSetOutput(int line, int which, bool on) {
    if (!Valid(line)) return;
    LineSendGathered(lines[line]);  // what went before a line change goes before it
    int fd = lines[line].fd.load();
    if (fd >= 0) SerialDeviceSetLines(fd, which, on);
}

void SerialLineSuspend(int line, bool suspended) {
    if (!Valid(line)) return;
    SerialLineRecord& l = lines[line];
    LineSendGathered(l);
    l.suspended = suspended;
    if (suspended) return;
    if (l.hungUp) l.tx.Drop(l.tx.Used());
    if (l.hasLines) l.nextSampleMs = 0;  // sample again at once
    SendAll(l);
}

void SerialLinesShutdown() {
    if (ownerPid != 0 && getpid() != ownerPid) return;  // a child ending: not ours
    if (shutDown.exchange(true)) return;
    for (SerialLineRecord& l : lines) {
        int fd = l.fd.exchange(-1);
        if (fd < 0) continue;
        bool wasOpen = l.open.exchange(false);
        // What was gathered goes out as a direct write would have sent it. Telnet is not
        // encoded here (that allocates): such text goes only when it needs no escaping and
        // nothing encoded waits before it.
        bool plain = !l.telnet ||
                     (LineWireWaiting(l) == 0 && !std::memchr(l.gathered, 0xFF, l.gatheredBytes));
        if (wasOpen && plain && l.gatheredBytes > 0 && !l.hungUp)
            (void)!write(l.outFd.load(), l.gathered, l.gatheredBytes);
        if (wasOpen) SerialDeviceRestore(fd, l.saved);
        if (l.inherited) {
            if (wasOpen) InheritedLineRestoreFlags(l.given);
            InheritedLineClose(l.given);
        } else {
            SerialDeviceClose(fd);
        }
    }
}

void SerialLinesUseTelnet(bool on) {
    InheritedUseTelnet(on);
}
