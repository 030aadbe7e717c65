// The record of one serial line, shared by the files of platform/line/ that serve it: the device
// or the descriptors handed over, the telnet layer and its wire buffer of encoded bytes, both
// rings, the output gathered for one write, and the modem status. Everything here is the door's
// thread's; only the descriptors and the open flag are atomic, for the shutdown that a signal
// handler may run in the middle of any of it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/line/serial_device.h"
#include "platform/line/serial_inherited.h"
#include "platform/line/serial_line.h"
#include "platform/line/serial_ring.h"

struct TelnetLayer;

// Telnet answers waiting for the peer beyond this stop the reading of its input until the peer
// takes them: a caller who negotiates without reading cannot grow the wire buffer.
constexpr std::size_t kWireLimit = 16384;

struct SerialLineRecord {
    std::atomic<int> fd{-1};  // input, and output too unless outFd differs
    std::atomic<int> outFd{-1};
    bool inherited = false;  // a descriptor handed over rather than a device opened here
    bool terminal = true;    // termios applies
    InheritedLine given;
    TelnetLayer* telnet = nullptr;
    std::string wire;  // encoded bytes for the peer, from wireSent on
    std::size_t wireSent = 0;
    std::string decoded;  // the caller's bytes of one read
    std::atomic<bool> open{false};
    bool suspended = false;
    bool ctsFlow = false;
    bool hungUp = false;
    bool hasLines = false;
    int64_t nextSampleMs = 0;  // monotonic clock of the next modem-line sample
    int lastInputs = 0;
    SerialSavedState saved;
    int sent = 0;  // bytes handed to the device since the door last asked
    uint8_t modemStatus = 0;
    int64_t lastLookTick = 0;  // the clock tick the line was last served outside a wait
    int looksUnclocked = 0;    // looks since one last read the clock
    // Room made in the transmit ring, a hang-up or a change of an input line since the last
    // wait: the next wait ends at once, as it would had it been waiting then.
    bool news = false;
    bool held = false;        // output gathers in the ring
    bool heldUnsent = false;  // held bytes below a run's size wait in the ring
    std::size_t gatheredBytes = 0;
    int64_t gatheredSince = 0;  // coarse clock of its first byte
    // The large parts last, so that the fields looked at on every call share cache lines.
    SerialRing<kSerialRingSize> rx;
    SerialRing<kSerialRingSize> tx;
    // Output gathered for one write while the transmit ring is empty (the ring stays empty
    // while it holds anything).
    uint8_t gathered[kSerialRingSize];
};

// True while the line is served: open, not suspended and not hung up.
inline bool LineServed(const SerialLineRecord& l) {
    return l.open.load() && !l.suspended && !l.hungUp;
}

// Encoded bytes waiting for the peer of a telnet line.
inline std::size_t LineWireWaiting(const SerialLineRecord& l) {
    return l.wire.size() - l.wireSent;
}

// True when a telnet line's answers wait unsent beyond the limit: its input is not read.
inline bool LineWireFull(const SerialLineRecord& l) {
    return LineWireWaiting(l) >= kWireLimit;
}

// True while CTS lets the line send (always, without flow control or modem lines).
inline bool LineMayTransmit(const SerialLineRecord& l) {
    return !l.ctsFlow || !l.hasLines || (l.modemStatus & kLineCts);
}

// True while bytes wait in the transmit ring or the wire buffer.
inline bool LineOutputPending(const SerialLineRecord& l) {
    return l.tx.Used() > 0 || LineWireWaiting(l) > 0;
}
