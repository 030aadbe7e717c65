// Moving one line's bytes without waiting. Output leaves straight from the transmit ring, its
// two runs in one writev(); a telnet line encodes the ring into the wire buffer and sends that.
// Input is read 16 KB at a time into the receive ring, through the telnet decoder on a telnet
// line. Errors that mean the peer is gone hang the line up; EAGAIN and EINTR only end a pass.
#include "platform/line/serial_transfer.h"

#include <poll.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/line/telnet_layer.h"

namespace {

constexpr int kSampleMs = 55;
constexpr int kInputs = kLineDcd | kLineRi | kLineDsr | kLineCts;
constexpr std::size_t kChunkWithLines = 256;  // keeps little output inside the kernel
// Reads of 16 KB at most per look at the line (16 MB): a flood that outruns them is read on at
// the next look.
constexpr int kReadPasses = 1024;
// Gathered output older than this (coarse clock) goes out at the door's next write or look at
// the line, for a door that computes long between writes without waiting.
constexpr int64_t kGatherNs = 20 * 1000000;

// A read or write error that means the peer is gone.
bool PeerGone(int error) {
    return error == EIO || error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

// Sends the wire buffer's waiting bytes while the peer takes them; empties it once all went.
// True when bytes went or the peer was found gone.
bool SendWire(SerialLineRecord& l) {
    bool moved = false;
    while (LineWireWaiting(l) > 0) {
        ssize_t written = write(l.outFd.load(), l.wire.data() + l.wireSent, LineWireWaiting(l));
        if (written <= 0) {
            if (written < 0 && PeerGone(errno)) {
                LineHangUp(l);
                return true;
            }
            return moved;
        }
        l.wireSent += static_cast<std::size_t>(written);
        moved = true;
    }
    l.wire.clear();
    l.wireSent = 0;
    return moved;
}

// Telnet: encodes the ring into the wire buffer whenever the buffer has gone out, and sends it.
bool TransmitTelnet(SerialLineRecord& l) {
    bool moved = false;
    for (int pass = 0; pass < 8 && !l.hungUp; ++pass) {
        if (LineWireWaiting(l) == 0) {
            const uint8_t* start[2];
            std::size_t length[2];
            int runs = l.tx.Runs(start, length);
            if (runs == 0) break;
            std::size_t taken = 0;
            for (int i = 0; i < runs; ++i) {
                TelnetSend(l.telnet, start[i], length[i], l.wire);
                taken += length[i];
            }
            l.tx.Drop(taken);
            l.sent += static_cast<int>(taken);
            l.news = true;
        }
        moved |= SendWire(l);
        if (l.hungUp || LineWireWaiting(l) > 0) break;  // the peer takes no more now
    }
    return moved;
}

// Puts bytes read from the line into the receive ring, through the telnet layer when there is one.
void Store(SerialLineRecord& l, const uint8_t* bytes, std::size_t n) {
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
}

}  // namespace

bool LineTransmit(SerialLineRecord& l) {
    if (!LineServed(l) || !LineMayTransmit(l)) return false;
    if (l.telnet) return TransmitTelnet(l);
    bool moved = false;
    int passes = l.hasLines ? 1 : 8;
    for (int pass = 0; pass < passes; ++pass) {
        const uint8_t* start[2];
        std::size_t length[2];
        int runs = l.tx.Runs(start, length);
        if (runs == 0) break;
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
                LineHangUp(l);
                return true;
            }
            break;
        }
        l.tx.Drop(static_cast<std::size_t>(written));
        l.sent += static_cast<int>(written);
        l.news = moved = true;
    }
    return moved;
}

bool LineTransmitWhenWritable(SerialLineRecord& l) {
    if (!LineServed(l) || !LineMayTransmit(l) || !LineOutputPending(l)) return false;
    pollfd probe = {l.outFd.load(), POLLOUT, 0};
    // A hang-up is left to the waits and looks, which read what came before it.
    if (poll(&probe, 1, 0) <= 0 || !(probe.revents & POLLOUT)) return false;
    return LineTransmit(l);
}

void LineWriteDirect(SerialLineRecord& l, std::string_view& text) {
    if (text.empty() || !LineServed(l) || !LineMayTransmit(l) || LineOutputPending(l)) return;
    if (l.telnet) {
        l.wire.clear();
        l.wireSent = 0;
        TelnetSend(l.telnet, reinterpret_cast<const uint8_t*>(text.data()), text.size(), l.wire);
        l.sent += static_cast<int>(text.size());
        text = {};
        SendWire(l);
        return;
    }
    std::size_t n = l.hasLines && text.size() > kChunkWithLines ? kChunkWithLines : text.size();
    ssize_t written = write(l.outFd.load(), text.data(), n);
    if (written <= 0) {
        if (written < 0 && PeerGone(errno)) LineHangUp(l);
        return;  // full: the ring takes it
    }
    l.sent += static_cast<int>(written);
    text.remove_prefix(static_cast<std::size_t>(written));
}

void LineQueue(SerialLineRecord& l, std::string_view text) {
    if (l.open.load() && !l.suspended && l.hungUp) return;
    l.tx.Put(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void LineSendGathered(SerialLineRecord& l) {
    if (l.gatheredBytes == 0) return;
    std::string_view text(reinterpret_cast<const char*>(l.gathered), l.gatheredBytes);
    l.gatheredBytes = 0;
    LineWriteDirect(l, text);
    if (!text.empty()) LineQueue(l, text);
}

void LineSendGatheredIfOld(SerialLineRecord& l) {
    if (l.gatheredBytes != 0 && ClockCoarseTick() - l.gatheredSince >= kGatherNs)
        LineSendGathered(l);
}

LineReceived LineReceive(SerialLineRecord& l) {
    uint8_t buffer[16384];
    LineReceived result = LineReceived::kNothing;
    for (int pass = 0; pass < kReadPasses && !LineWireFull(l); ++pass) {
        ssize_t n = read(l.fd.load(), buffer, sizeof buffer);
        if (n > 0) {
            Store(l, buffer, static_cast<std::size_t>(n));
            result = LineReceived::kBytes;
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
            continue;
        }
        if (n == 0 || PeerGone(errno)) {
            LineHangUp(l);
            return LineReceived::kEnded;
        }
        break;  // EAGAIN, EINTR: nothing more now
    }
    if (l.telnet && LineWireWaiting(l) > 0) SendWire(l);  // answers to the peer's negotiations
    return l.hungUp ? LineReceived::kEnded : result;
}

int LineWatch(const SerialLineRecord& l, pollfd* entries, int room) {
    if (!LineServed(l) || room < 2) return 0;
    short out = LineOutputPending(l) && LineMayTransmit(l) ? POLLOUT : 0;
    short in = LineWireFull(l) ? 0 : POLLIN;
    int count = 0;
    bool split = l.outFd.load() != l.fd.load();
    entries[count++] = {l.fd.load(), static_cast<short>(in | (split ? 0 : out)), 0};
    if (split && out) entries[count++] = {l.outFd.load(), POLLOUT, 0};
    return count;
}

bool LineServeEntry(SerialLineRecord& l, const pollfd& entry) {
    short revents = entry.revents;
    if (!LineServed(l) || revents == 0 || (revents & POLLNVAL)) return false;
    bool moved = false;
    if (entry.fd == l.fd.load() && (revents & (POLLIN | POLLHUP | POLLERR)))
        moved = LineReceive(l) != LineReceived::kNothing;  // what came before a hang-up is kept
    if (LineServed(l) && (revents & (POLLHUP | POLLERR))) {
        LineHangUp(l);
        moved = true;
    }
    if (LineServed(l) && (revents & POLLOUT)) moved |= LineTransmit(l);
    return moved;
}

void LineHangUp(SerialLineRecord& l) {
    l.hungUp = l.news = true;
    uint8_t status = l.modemStatus;
    uint8_t next = status & ~kLineDcd & 0xF0;
    if (status & kLineDcd) next |= 0x08;
    l.modemStatus = next;
    l.tx.Drop(l.tx.Used());
    l.wire.clear();
    l.wireSent = 0;
}

int64_t LineNowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool LineSampleIfDue(SerialLineRecord& l, int64_t nowMs) {
    if (!l.hasLines || !LineServed(l) || nowMs < l.nextSampleMs) return false;
    l.nextSampleMs = nowMs + kSampleMs;
    int current;
    if (!SerialDeviceGetLines(l.fd.load(), current)) return false;
    int inputs = current & kInputs;
    int changed = inputs ^ l.lastInputs;
    uint8_t deltas = static_cast<uint8_t>((changed >> 4) & 0x0B);
    if ((l.lastInputs & kLineRi) && !(inputs & kLineRi)) deltas |= 0x04;
    l.lastInputs = inputs;
    l.modemStatus = static_cast<uint8_t>(inputs | deltas);
    if (changed != 0) l.news = true;
    return changed != 0;
}

void LineStartSamples(SerialLineRecord& l) {
    SerialDeviceGetLines(l.fd.load(), l.lastInputs);
    l.lastInputs &= kInputs;
    l.modemStatus = static_cast<uint8_t>(l.lastInputs);
    l.nextSampleMs = LineNowMs() + kSampleMs;
}
