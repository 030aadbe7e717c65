// The serial lines and the driver thread. The thread blocks in poll() on a control descriptor
// and the open devices; it wakes for traffic, for a request from the driver (new output, a
// line opened, closed, suspended or resumed) and, on devices with modem lines, when the next
// modem-line sample is due. A pseudo-terminal has no modem lines: its hang-up shows as
// POLLHUP, EIO or end of file, so it needs no periodic sample at all. A line may also be a
// descriptor the board handed over (platform/line/serial_inherited.h): a socket, a terminal, or
// standard input and output as two descriptors; on a socket the telnet layer stands between
// the rings and the peer, with its own wire buffer of encoded bytes.
//
// The caller's bytes are read by the kit's own thread once its first wait (platform/wait.h)
// has watched the line: every wait watches it, and a look at the receive queue outside a wait
// reads it too (at most once a clock tick while it finds nothing), so a key and its echo never
// cross between the threads; on a telnet line the kit's thread decodes them, under the lock
// that keeps the telnet layer to one thread at a time. The driver thread then leaves the input
// alone and watches the line only for a hang-up; until then it reads the input itself. Either
// reads what the line has and keeps what fits in the receive ring: the rest is lost, as on a
// UART whose buffer is full, so a flood costs what reading it costs.
//
// Output the kit writes while the transmit ring is empty is gathered on the kit's side (at
// most the ring's size, counted as queued) and goes to the line in one write from the kit's
// thread at its next wait, when it no longer fits, when the line is drained, held, written
// around or closed, and at a write or a look at the input made a while after it began: what
// the door produces for one key leaves together, and nothing of it waits for a timer.
#include "platform/line/serial_line.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/line/serial_inherited.h"
#include "platform/line/serial_ring.h"
#include "platform/line/telnet_layer.h"
#include "platform/wait.h"

namespace {

constexpr int kSampleMs = 55;
constexpr int kInputs = kLineDcd | kLineRi | kLineDsr | kLineCts;
constexpr uint8_t kNoLinesStatus = kLineDcd | kLineDsr | kLineCts;
constexpr std::size_t kChunkWithLines = 256;  // keeps little output inside the kernel
// Held output (a display file streaming) is handed to the thread in runs of this many bytes
// rather than piece by piece.
constexpr std::size_t kHoldBytes = 4096;
// Gathered output older than this (coarse clock) goes out at the kit's next write or look at
// the input, for a kit that computes long between writes without waiting.
constexpr int64_t kGatherNs = 20 * 1000000;
// Reads of 16 KB at most per look at the line (16 MB): a flood that outruns them is read on at
// the next look.
constexpr int kReadPasses = 1024;
// Telnet answers waiting for the peer beyond this stop the reading of its input until the peer
// takes them: a caller who negotiates without reading cannot grow the wire buffer.
constexpr int kWireLimit = 16384;

struct Line {
    std::atomic<int> fd{-1};  // input, and output too unless outFd differs
    std::atomic<int> outFd{-1};
    bool inherited = false;  // a descriptor handed over rather than a device opened here
    bool terminal = true;    // termios applies
    InheritedLine given;
    TelnetLayer* telnet = nullptr;
    std::string wire;  // encoded bytes for the peer (thread's, once open)
    std::size_t wireSent = 0;
    std::atomic<int> wireWaiting{0};
    std::string decoded;  // the caller's bytes of one read (thread's)
    std::atomic<bool> open{false};
    std::atomic<bool> suspended{false};
    std::atomic<bool> ctsFlow{false};
    std::atomic<bool> hungUp{false};
    bool hasLines = false;
    unsigned generation = 0;  // changes whenever the device or its state changes
    int64_t nextSampleMs = 0;
    int lastInputs = 0;
    SerialSavedState saved;
    SerialRing<kSerialRingSize> rx;
    SerialRing<kSerialRingSize> tx;
    std::atomic<int> sent{0};
    std::atomic<uint8_t> modemStatus{0};
    std::mutex receiveLock;              // one reader at a time fills the receive ring
    std::atomic<bool> kitReads{false};   // the kit's thread reads the input, not the thread
    std::atomic<bool> kitSawEnd{false};  // the kit's read found the line gone; the thread hangs up
    int kitWatched = -1;       // the descriptor the kit's wait watches (the kit's side only)
    int64_t lastLookTick = 0;  // the clock tick of the kit's last read outside a wait (its side)
    bool held = false;         // output gathers in the ring (the kit's side only)
    bool unkicked = false;     // held bytes the thread has not been told of (the kit's side only)
    // Output gathered for one write while the transmit ring is empty (the kit's side only; the
    // ring stays empty while it holds anything).
    uint8_t gathered[kSerialRingSize];
    std::size_t gatheredBytes = 0;
    int64_t gatheredSince = 0;  // coarse clock of its first byte
};

Line lines[kSerialLines];
std::mutex serviceLock;  // held by the thread while it serves, and by every control request
int controlFd = -1;      // wakes the thread
int kitFd = -1;          // wakes the kit's waits
int doneFd = -1;         // the thread says it has ended
std::atomic<bool> threadStarted{false};
std::atomic<bool> shutDown{false};
pid_t ownerPid = 0;  // the process whose lines these are; a forked child leaves them alone

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Signal(int fd) {
    uint64_t one = 1;
    if (fd >= 0) (void)!write(fd, &one, sizeof one);
}

void DrainEvent(int fd) {
    uint64_t value;
    (void)!read(fd, &value, sizeof value);
}

// True when a telnet line's answers wait unsent beyond the limit: its input is not read.
bool WireFull(const Line& l) {
    return l.wireWaiting.load() >= kWireLimit;
}

bool MayTransmit(const Line& l) {
    return !l.ctsFlow.load() || !l.hasLines || (l.modemStatus.load() & kLineCts);
}

// Marks the line hung up: carrier off, and pending output drained into nowhere so that a
// writer waiting for room is not left waiting.
void HangUp(Line& l) {
    l.hungUp.store(true);
    uint8_t status = l.modemStatus.load();
    uint8_t next = status & ~kLineDcd & 0xF0;
    if (status & kLineDcd) next |= 0x08;
    l.modemStatus.store(next);
    l.tx.Drop(l.tx.Used());
    l.wire.clear();
    l.wireSent = 0;
    l.wireWaiting.store(0);
}

// A read or write error that means the peer is gone.
bool PeerGone(int error) {
    return error == EIO || error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

// Puts bytes read from the line into the receive ring, through the telnet layer when there is one.
void Store(Line& l, const uint8_t* bytes, std::size_t n) {
    if (!l.telnet) {
        l.rx.Put(bytes, n);
        return;
    }
    l.decoded.clear();
    if (l.wireSent > 0) {  // what the peer took goes, so that the buffer holds only what waits
        l.wire.erase(0, l.wireSent);
        l.wireSent = 0;
    }
    TelnetReceive(l.telnet, bytes, n, l.decoded, l.wire);
    l.rx.Put(reinterpret_cast<const uint8_t*>(l.decoded.data()), l.decoded.size());
    l.wireWaiting.store(static_cast<int>(l.wire.size() - l.wireSent));
}

enum class Received { kNothing, kBytes, kEnded };

// Reads what the device has into the receive ring, under the line's receive lock, until it has
// nothing more (or kReadPasses reads): bytes beyond the ring's room are read and lost, as on a
// UART whose buffer is full, so that what waits in the kernel never outgrows the ring. A
// telnet line whose answers wait unsent is not read until the peer takes them.
Received ReadInput(Line& l) {
    uint8_t buffer[16384];
    Received result = Received::kNothing;
    for (int pass = 0; pass < kReadPasses && !WireFull(l); ++pass) {
        ssize_t n = read(l.fd.load(), buffer, sizeof buffer);
        if (n > 0) {
            Store(l, buffer, static_cast<std::size_t>(n));
            result = Received::kBytes;
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
            continue;
        }
        if (n == 0 || PeerGone(errno)) return Received::kEnded;
        break;  // EAGAIN, EINTR: nothing more now
    }
    return result;
}

// The thread's read, unless the kit's thread reads the line (or always, for the last bytes
// before a hang-up). Returns true when bytes arrived or the line hung up.
bool Receive(Line& l, bool evenIfKitReads = false) {
    Received got;
    {
        std::lock_guard<std::mutex> guard(l.receiveLock);
        if (l.kitReads.load() && !evenIfKitReads) return false;
        got = ReadInput(l);
    }
    if (got == Received::kEnded) HangUp(l);
    return got != Received::kNothing;
}

// Telnet: encodes queued bytes into the wire buffer when it is empty and sends it while the
// peer takes it.
void TransmitTelnet(Line& l) {
    for (int pass = 0; pass < 8; ++pass) {
        if (l.wireSent == l.wire.size()) {
            l.wire.clear();
            l.wireSent = 0;
            const uint8_t* start[2];
            std::size_t length[2];
            int runs = l.tx.Runs(start, length);
            std::size_t taken = 0;
            for (int i = 0; i < runs; ++i) {
                TelnetSend(l.telnet, start[i], length[i], l.wire);
                taken += length[i];
            }
            if (taken > 0) {
                l.tx.Drop(taken);
                l.sent.fetch_add(static_cast<int>(taken));
            }
        }
        if (l.wire.empty()) break;
        ssize_t written =
            write(l.outFd.load(), l.wire.data() + l.wireSent, l.wire.size() - l.wireSent);
        if (written <= 0) {
            if (written < 0 && PeerGone(errno)) HangUp(l);
            break;
        }
        l.wireSent += static_cast<std::size_t>(written);
    }
    l.wireWaiting.store(static_cast<int>(l.wire.size() - l.wireSent));
    Signal(kitFd);
}

// Hands queued bytes to the device, straight from the ring, while it takes them. Wakes the
// kit after each write so that a writer waiting for room refills the ring meanwhile.
void Transmit(Line& l) {
    if (l.telnet) {
        TransmitTelnet(l);
        return;
    }
    // A real line takes a little at a time, so that little output waits inside the kernel.
    int passes = l.hasLines ? 1 : 8;
    for (int pass = 0; pass < passes; ++pass) {
        const uint8_t* start[2];
        std::size_t length[2];
        int runs = l.tx.Runs(start, length);
        if (runs == 0) return;
        iovec parts[2];
        std::size_t limit = l.hasLines ? kChunkWithLines : kSerialRingSize;
        int count = 0;
        for (int i = 0; i < runs && limit > 0; ++i, ++count) {
            std::size_t n = length[i] < limit ? length[i] : limit;
            parts[i] = {const_cast<uint8_t*>(start[i]), n};
            limit -= n;
        }
        ssize_t written = writev(l.outFd.load(), parts, count);
        if (written <= 0) {
            if (written < 0 && PeerGone(errno)) {
                HangUp(l);
                Signal(kitFd);
            }
            return;
        }
        l.tx.Drop(static_cast<std::size_t>(written));
        l.sent.fetch_add(static_cast<int>(written));
        Signal(kitFd);
    }
}

// Reads the modem lines and records them with their changes since the last sample. Returns
// true when an input line changed.
bool Sample(Line& l, int64_t now) {
    l.nextSampleMs = now + kSampleMs;
    int current;
    if (!SerialDeviceGetLines(l.fd.load(), current)) return false;
    int inputs = current & kInputs;
    int changed = inputs ^ l.lastInputs;
    uint8_t deltas = static_cast<uint8_t>((changed >> 4) & 0x0B);
    if ((l.lastInputs & kLineRi) && !(inputs & kLineRi)) deltas |= 0x04;
    l.lastInputs = inputs;
    l.modemStatus.store(static_cast<uint8_t>(inputs | deltas));
    return changed != 0;
}

bool Served(const Line& l) {
    return l.open.load() && !l.suspended.load() && !l.hungUp.load();
}

// The driver thread: one pass serves every line that poll() found ready.
void Serve() {
    for (;;) {
        constexpr int kMaxFds = 1 + 2 * kSerialLines;
        pollfd fds[kMaxFds];
        int owner[kMaxFds];
        short role[kMaxFds];  // the events this entry stands for on its line
        unsigned generation[kMaxFds];
        int count = 0;
        fds[count++] = {controlFd, POLLIN, 0};
        int timeout = -1;
        {
            std::lock_guard<std::mutex> guard(serviceLock);
            if (shutDown.load()) break;
            int64_t now = NowMs();
            for (int i = 0; i < kSerialLines; ++i) {
                Line& l = lines[i];
                if (!Served(l)) continue;
                bool pending = l.tx.Used() > 0 || l.wireWaiting.load() > 0;
                short out = pending && MayTransmit(l) ? POLLOUT : 0;
                bool split = l.outFd.load() != l.fd.load();
                // Hang-ups show all the same.
                short in = l.kitReads.load() || WireFull(l) ? 0 : POLLIN;
                owner[count] = i;
                generation[count] = l.generation;
                role[count] = split ? POLLIN : POLLIN | POLLOUT;
                fds[count++] = {l.fd.load(), static_cast<short>(in | (split ? 0 : out)), 0};
                if (split && out) {
                    owner[count] = i;
                    generation[count] = l.generation;
                    role[count] = POLLOUT;
                    fds[count++] = {l.outFd.load(), POLLOUT, 0};
                }
                if (l.hasLines) {
                    int due = static_cast<int>(l.nextSampleMs - now);
                    if (due < 0) due = 0;
                    if (timeout < 0 || due < timeout) timeout = due;
                }
            }
        }
        int ready = poll(fds, static_cast<nfds_t>(count), timeout);
        if (ready < 0 && errno != EINTR) {
            poll(nullptr, 0, kSampleMs);  // should not happen; never spin on it
            continue;
        }
        if (ready > 0 && (fds[0].revents & POLLIN)) DrainEvent(controlFd);

        bool wake = false;
        std::lock_guard<std::mutex> guard(serviceLock);
        if (shutDown.load()) break;
        for (int k = 1; k < count; ++k) {
            Line& l = lines[owner[k]];
            // A line opened, closed or given another device while poll() ran is looked at
            // afresh on the next pass: what poll() saw may be another file's.
            if (!Served(l) || l.generation != generation[k]) continue;
            short revents = fds[k].revents;
            if (revents & POLLNVAL) continue;
            if (!(role[k] & POLLIN)) revents &= ~POLLIN;
            if (!(role[k] & POLLOUT)) revents &= ~POLLOUT;
            if (revents & POLLIN) wake |= Receive(l);
            if (!l.hungUp.load() && (revents & (POLLHUP | POLLERR))) {
                Receive(l, true);  // what came before the hang-up is kept
                if (!l.hungUp.load()) HangUp(l);
                wake = true;
            }
            if (!l.hungUp.load() && (revents & POLLOUT)) Transmit(l);
        }
        int64_t now = NowMs();
        for (Line& l : lines) {
            if (Served(l) && l.kitSawEnd.exchange(false)) {
                HangUp(l);
                wake = true;
            }
            if (Served(l) && l.hasLines && now >= l.nextSampleMs) wake |= Sample(l, now);
            // Output queued after a hang-up goes nowhere, as a UART sends without carrier.
            if (l.open.load() && !l.suspended.load() && l.hungUp.load() && l.tx.Used() > 0) {
                l.tx.Drop(l.tx.Used());
                wake = true;
            }
        }
        if (wake) Signal(kitFd);
    }
    Signal(doneFd);
}

// Tells the thread that output is queued.
void Kick(Line& l) {
    l.unkicked = false;
    Signal(controlFd);
}

// True when the kit's thread may read the line itself: served, not found gone, and no telnet
// answers waiting beyond the limit.
bool KitMayRead(const Line& l) {
    return Served(l) && !l.kitSawEnd.load() && l.fd.load() >= 0 && !WireFull(l);
}

// Stops the kit's wait watching the line.
void StopWatching(Line& l) {
    if (l.kitWatched < 0) return;
    WaitRemoveSource(l.kitWatched);
    l.kitWatched = -1;
}

// Telnet, under the service lock: sends what decoding left in the wire buffer (answers to the
// peer's negotiations) while the peer takes it; the thread sends the rest.
void SendWire(Line& l) {
    if (l.wireSent < l.wire.size()) {
        ssize_t written =
            write(l.outFd.load(), l.wire.data() + l.wireSent, l.wire.size() - l.wireSent);
        if (written > 0) l.wireSent += static_cast<std::size_t>(written);
    }
    const int waiting = static_cast<int>(l.wire.size() - l.wireSent);
    l.wireWaiting.store(waiting);
    if (waiting > 0) Signal(controlFd);  // the thread sends the rest (or finds the error)
}

// The kit's thread reads what the line has (a telnet line's decoder is the thread's too, so
// it decodes under the service lock); a line found gone is left to the thread to hang up, and
// no wait watches it any more.
void KitRead(Line& l) {
    Received got;
    if (l.telnet) {
        std::lock_guard<std::mutex> service(serviceLock);
        if (!Served(l) || !l.telnet) return;
        {
            std::lock_guard<std::mutex> guard(l.receiveLock);
            got = ReadInput(l);
        }
        SendWire(l);
    } else {
        std::lock_guard<std::mutex> guard(l.receiveLock);
        got = ReadInput(l);
    }
    if (got != Received::kEnded) return;
    l.kitSawEnd.store(true);
    l.kitReads.store(false);
    StopWatching(l);
    Signal(controlFd);
}

// The kit's wait found the line it watches readable (or hung up).
void KitReceive(int fd) {
    for (Line& l : lines)
        if (l.kitWatched == fd) KitRead(l);
}

// Telnet: encodes all of text from the kit's thread and sends what the peer takes, while
// neither the ring nor the wire buffer holds anything and the thread is not serving (it owns
// the encoder and the wire buffer otherwise); what the peer does not take yet stays in the
// wire buffer for the thread. Removes text when it was encoded.
void WriteDirectTelnet(Line& l, std::string_view& text) {
    std::unique_lock<std::mutex> guard(serviceLock, std::try_to_lock);
    if (!guard.owns_lock() || !Served(l) || l.tx.Used() != 0 || l.wireSent != l.wire.size()) return;
    l.wire.clear();
    l.wireSent = 0;
    TelnetSend(l.telnet, reinterpret_cast<const uint8_t*>(text.data()), text.size(), l.wire);
    ssize_t written = write(l.outFd.load(), l.wire.data(), l.wire.size());
    if (written > 0) l.wireSent = static_cast<std::size_t>(written);
    l.sent.fetch_add(static_cast<int>(text.size()));
    text = {};
    int waiting = static_cast<int>(l.wire.size() - l.wireSent);
    l.wireWaiting.store(waiting);
    if (waiting > 0) Signal(controlFd);  // the thread sends the rest (or finds the error)
}

// Hands text to the line from the kit's thread while the transmit ring is empty (so nothing
// queued can come after it), as far as the line takes it without waiting: a key's echo goes
// out without waking the driver thread. Removes what was written from text.
void WriteDirect(Line& l, std::string_view& text) {
    if (!Served(l) || !MayTransmit(l) || l.tx.Used() != 0) return;
    if (l.telnet) {
        WriteDirectTelnet(l, text);
        return;
    }
    std::size_t n = l.hasLines && text.size() > kChunkWithLines ? kChunkWithLines : text.size();
    ssize_t written = write(l.outFd.load(), text.data(), n);
    if (written <= 0) return;  // full, or an error the thread will find: the ring takes it
    l.sent.fetch_add(static_cast<int>(written));
    text.remove_prefix(static_cast<std::size_t>(written));
}

// Sends what the kit gathered: in one write as far as the line takes it, the rest into the
// transmit ring for the thread.
void SendGathered(Line& l) {
    if (l.gatheredBytes == 0) return;
    std::string_view text(reinterpret_cast<const char*>(l.gathered), l.gatheredBytes);
    l.gatheredBytes = 0;
    WriteDirect(l, text);
    if (text.empty()) return;
    l.tx.Put(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Kick(l);
}

// Sends what was gathered once it has waited a while (a kit busy between its writes).
void SendGatheredIfOld(Line& l) {
    if (l.gatheredBytes != 0 && ClockCoarseTick() - l.gatheredSince >= kGatherNs) SendGathered(l);
}

// Outside a wait, the kit's look at an empty receive queue reads the line, so that a key
// typed meanwhile is seen; at most once a clock tick, so that a display file streaming past
// does not pay a system call a line.
void CatchUpInput(Line& l) {
    SendGatheredIfOld(l);
    if (!l.kitReads.load() || l.kitWatched >= 0 || l.rx.Used() != 0 || !KitMayRead(l)) return;
    int64_t tick = ClockCoarseTick();
    if (tick == l.lastLookTick) return;
    l.lastLookTick = tick;
    KitRead(l);
}

// Before every wait of the kit's, gathered and held output goes out and the wait takes the
// lines' input.
void BeforeWait() {
    for (Line& l : lines) {
        SendGathered(l);
        if (l.unkicked) Kick(l);
        if (l.kitWatched >= 0 || !KitMayRead(l)) continue;
        l.kitWatched = l.fd.load();
        if (!l.kitReads.exchange(true)) Signal(controlFd);  // the thread leaves the input now
        WaitAddSource(l.kitWatched);
        WaitSetDrain(l.kitWatched, KitReceive);
    }
}

// After every wait, the lines' input is read by the kit's looks at the receive queue.
void AfterWait() {
    for (Line& l : lines) StopWatching(l);
}

// Creates the descriptors, registers the kit's wake-up source and starts the thread with every
// signal blocked (the handlers must run on the main thread). False when no descriptor is left.
bool StartOnce() {
    if (threadStarted.load()) return true;
    for (int* fd : {&controlFd, &kitFd, &doneFd})
        if (*fd < 0) *fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (controlFd < 0 || kitFd < 0 || doneFd < 0) return false;
    ownerPid = getpid();
    WaitAddSource(kitFd);
    WaitSetDrain(kitFd, DrainEvent);
    WaitSetBeforeEvery(BeforeWait);
    WaitSetAfterEvery(AfterWait);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread(Serve).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    threadStarted.store(true);
    return true;
}

bool Valid(int line) {
    return line >= 0 && line < kSerialLines;
}

}  // namespace

bool SerialLineAttach(int line, const char* path) {
    if (!Valid(line) || shutDown.load() || !StartOnce()) return false;
    if (IsInheritedLinePath(path)) {
        InheritedLine given;
        if (!InheritedLineOpen(path, given)) return false;
        std::lock_guard<std::mutex> guard(serviceLock);
        Line& l = lines[line];
        l.given = given;
        l.inherited = true;
        l.terminal = given.terminal;
        l.fd.store(given.in);
        l.outFd.store(given.out);
        ++l.generation;
        return true;
    }
    int fd = SerialDeviceOpen(path);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> guard(serviceLock);
    Line& l = lines[line];
    l.inherited = false;
    l.terminal = true;
    l.fd.store(fd);
    l.outFd.store(fd);
    ++l.generation;
    return true;
}

void SerialLineDetach(int line) {
    if (!Valid(line)) return;
    std::lock_guard<std::mutex> guard(serviceLock);
    Line& l = lines[line];
    if (l.open.load()) return;
    if (l.inherited) {
        InheritedLineClose(l.given);
        l.fd.store(-1);
        l.inherited = false;
    } else {
        SerialDeviceClose(l.fd.exchange(-1));
    }
    l.outFd.store(-1);
    ++l.generation;
    Signal(controlFd);
}

int SerialLineOwnRate(int line) {
    if (!Valid(line)) return 0;
    std::lock_guard<std::mutex> guard(serviceLock);
    const Line& l = lines[line];
    const int fd = l.fd.load();
    if (fd < 0 || !l.terminal) return 0;
    const int rate = SerialDeviceRate(fd);
    return rate > 0 ? rate : 0;
}

bool SerialLineOpen(int line, const SerialLineSettings& settings) {
    if (!Valid(line) || shutDown.load()) return false;
    std::lock_guard<std::mutex> guard(serviceLock);
    Line& l = lines[line];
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
        if (InheritedTelnet(l.given)) {
            l.telnet = TelnetStart(InheritedLineFirstUse(l.given), l.wire);
        }
    }
    l.wireWaiting.store(static_cast<int>(l.wire.size()));
    l.rx.Clear();
    l.tx.Clear();
    l.gatheredBytes = 0;
    l.held = false;
    l.unkicked = false;
    l.kitSawEnd.store(false);
    l.kitReads.store(false);
    l.sent.store(0);
    l.suspended.store(false);
    pollfd probe = {fd, 0, 0};
    bool hung = poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR));
    l.hungUp.store(hung);
    if (l.hasLines) {
        SerialDeviceGetLines(fd, l.lastInputs);
        l.lastInputs &= kInputs;
        l.modemStatus.store(static_cast<uint8_t>(l.lastInputs));
        l.nextSampleMs = NowMs() + kSampleMs;
    } else {
        l.modemStatus.store(hung ? kNoLinesStatus & ~kLineDcd : kNoLinesStatus);
    }
    l.open.store(true);
    ++l.generation;
    Signal(controlFd);
    return true;
}

void SerialLineClose(int line) {
    if (!Valid(line)) return;
    SendGathered(lines[line]);  // as far as the line takes it now; the rings are discarded
    std::lock_guard<std::mutex> guard(serviceLock);
    Line& l = lines[line];
    if (!l.open.load()) return;
    l.open.store(false);
    ++l.generation;
    SerialDeviceRestore(l.fd.load(), l.saved);
    if (l.inherited) InheritedLineRestoreFlags(l.given);
    TelnetEnd(l.telnet);
    l.telnet = nullptr;
    l.wire.clear();
    l.wireSent = 0;
    l.wireWaiting.store(0);
    l.rx.Clear();
    l.tx.Clear();
    l.unkicked = false;
    Signal(controlFd);
}

bool SerialLineWrite(int line, std::string_view text) {
    if (!Valid(line)) return false;
    Line& l = lines[line];
    if (text.size() > l.tx.Room() - l.gatheredBytes) {
        SendGathered(l);  // the writer waits for room: what was gathered goes first
        if (text.size() > l.tx.Room()) {
            if (l.unkicked) Kick(l);  // held bytes must drain
            return false;
        }
    }
    if (text.empty()) return true;
    if (!l.held) {
        SendGatheredIfOld(l);
        if (l.tx.Used() == 0 && Served(l)) {
            // Gathered until the kit waits, so that it leaves in one write.
            if (l.gatheredBytes == 0) l.gatheredSince = ClockCoarseTick();
            std::memcpy(l.gathered + l.gatheredBytes, text.data(), text.size());
            l.gatheredBytes += text.size();
            return true;
        }
    } else if (text.size() >= kHoldBytes) {
        // Held output comes in runs of kHoldBytes or more: each goes out from here as well
        // while the line keeps up, without waking the thread.
        WriteDirect(l, text);
        if (text.empty()) return true;
    }
    std::size_t before = 0;
    l.tx.Put(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &before);
    if (!l.held) {
        if (before == 0 || l.unkicked) Kick(l);
    } else if (before < kHoldBytes && before + text.size() >= kHoldBytes) {
        Kick(l);
    } else if (before < kHoldBytes) {
        l.unkicked = true;
    }
    return true;
}

std::size_t SerialLineWriteNow(int line, std::string_view text) {
    if (!Valid(line)) return 0;
    Line& l = lines[line];
    SendGathered(l);
    std::string_view rest = text;
    WriteDirect(l, rest);
    return text.size() - rest.size();
}

void SerialLinePush(int line) {
    if (Valid(line)) SendGathered(lines[line]);
}

void SerialLineHold(int line, bool on) {
    if (!Valid(line)) return;
    Line& l = lines[line];
    SendGathered(l);
    l.held = on;
    if (!on && l.unkicked) Kick(l);
}

std::string SerialLineRead(int line, int maxCount) {
    std::string text;
    if (!Valid(line) || maxCount <= 0) return text;
    text.resize(static_cast<std::size_t>(maxCount));
    CatchUpInput(lines[line]);
    std::size_t n = lines[line].rx.Take(reinterpret_cast<uint8_t*>(text.data()), text.size());
    text.resize(n);
    return text;
}

int SerialLineInputCount(int line) {
    if (!Valid(line)) return 0;
    CatchUpInput(lines[line]);
    return static_cast<int>(lines[line].rx.Used());
}

void SerialLineOutputStatus(int line, int& sent, int& waiting) {
    sent = waiting = 0;
    if (!Valid(line)) return;
    Line& l = lines[line];
    sent = l.sent.exchange(0);
    waiting = static_cast<int>(l.tx.Used() + l.gatheredBytes) + l.wireWaiting.load();
}

uint8_t SerialLineModemStatus(int line) {
    return Valid(line) ? lines[line].modemStatus.load() : 0;
}

void SerialLineSetCtsFlow(int line, bool on) {
    if (!Valid(line)) return;
    lines[line].ctsFlow.store(on);
    Signal(controlFd);
}

void SerialLineSetOutput(int line, int which, bool on) {
    if (!Valid(line)) return;
    SendGathered(lines[line]);  // what went before a line change goes before it
    std::lock_guard<std::mutex> guard(serviceLock);
    int fd = lines[line].fd.load();
    if (fd >= 0) SerialDeviceSetLines(fd, which, on);
}

void SerialLineSuspend(int line, bool suspended) {
    if (!Valid(line)) return;
    SendGathered(lines[line]);
    std::lock_guard<std::mutex> guard(serviceLock);
    Line& l = lines[line];
    l.suspended.store(suspended);
    ++l.generation;
    if (!suspended && l.hasLines) l.nextSampleMs = 0;  // sample again at once
    Signal(controlFd);
}

void SerialLinesShutdown() {
    if (threadStarted.load() && getpid() != ownerPid) return;  // a child ending: not ours
    if (shutDown.exchange(true)) return;
    if (threadStarted.load()) {
        Signal(controlFd);
        pollfd done = {doneFd, POLLIN, 0};
        poll(&done, 1, 200);  // the thread may wait for a lock the interrupted code holds
    }
    for (Line& l : lines) {
        int fd = l.fd.exchange(-1);
        if (fd < 0) continue;
        bool wasOpen = l.open.exchange(false);
        // What was gathered goes out as a direct write would have sent it. Telnet is not
        // encoded here (that allocates): such text goes only when it needs no escaping and
        // nothing encoded waits before it.
        bool plain = !l.telnet || (l.wireSent == l.wire.size() &&
                                   !std::memchr(l.gathered, 0xFF, l.gatheredBytes));
        if (wasOpen && plain && l.gatheredBytes > 0 && !l.hungUp.load())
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
    std::lock_guard<std::mutex> guard(serviceLock);
    InheritedUseTelnet(on);
}
