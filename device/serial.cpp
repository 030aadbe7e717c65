// The serial driver's operations: checks, error codes, speed codes and line settings per
// slot. The rings, the device and their service in the waits are platform/line/serial_line's.
#include "device/serial.h"

#include <algorithm>

#include "device/serial_ports.h"
#include "platform/line/serial_line.h"

namespace {

struct SlotSettings {
    bool open = false;
    int speedCode = 0;
    int parity = 0;
    int stopBits = 0;
    int dataBits = 0;
};

SlotSettings slots[kComSlots];
bool everOpened[kComPorts] = {};
bool shutDown = false;
// The port last found bound and open, and its slot: the caller's port is checked several times
// a line while text streams. Forgotten whenever a port closes, reopens or is released.
int openPort = 0;
int openSlot = -1;

void ForgetOpenPort() {
    openPort = 0;
    openSlot = -1;
}

constexpr int kSpeedCodes[] = {50,   75,   110,  134,  150,   300,   600,  1200, 1800,
                               2000, 2400, 4800, 9600, 14400, 19200, -384, -576, -1152};

// The line rate of a speed code, or 0 when the code is not one of the eighteen.
int RateOfSpeedCode(int code) {
    if (std::find(std::begin(kSpeedCodes), std::end(kSpeedCodes), code) == std::end(kSpeedCodes))
        return 0;
    return code < 0 ? -code * 100 : code;
}

// Checks the port number and binds it; returns the slot, or -1 with error set.
int Use(int port, int& error) {
    if (!ValidPort(port)) {
        error = kComBadPort;
        return -1;
    }
    ComFirstUse();
    int slot = BindPort(port);
    if (slot < 0) {
        error = slot;
        return -1;
    }
    error = 0;
    return slot;
}

// Like Use, and the port must be open (-7 otherwise).
int UseOpen(int port, int& error) {
    if (openSlot >= 0 && port == openPort) {
        error = 0;
        return openSlot;
    }
    int slot = Use(port, error);
    if (slot < 0) return -1;
    if (!slots[slot].open) {
        error = kComNotOpen;
        return -1;
    }
    openPort = port;
    openSlot = slot;
    return slot;
}

}  // namespace

bool ComSpeedCodeValid(int speedCode) {
    return RateOfSpeedCode(speedCode) != 0;
}

int ComLineRate(int port) {
    int error = 0;
    int slot = Use(port, error);
    return slot < 0 ? 0 : SerialLineOwnRate(slot);
}

void ComOpen(int port, int speedCode, int parity, int stopBits, int dataBits, int& error) {
    int slot = Use(port, error);
    if (slot < 0) return;
    int rate = RateOfSpeedCode(speedCode);
    if (rate == 0) {
        error = kComBadSpeed;
        return;
    }
    if (parity < 0 || parity > 4) {
        error = kComBadParity;
        return;
    }
    if (stopBits < 1 || stopBits > 2) {
        error = kComBadStopBits;
        return;
    }
    if (dataBits < 5 || dataBits > 8) {
        error = kComBadDataBits;
        return;
    }
    SlotSettings& s = slots[slot];
    ForgetOpenPort();
    if (s.open) {
        // Reopening an open port: put the device back first so that what is saved again is
        // what the port held before the driver took it.
        SerialLineClose(slot);
        s.open = false;
    }
    if (!SerialLineOpen(slot, SerialLineSettings{rate, parity, stopBits, dataBits})) {
        error = kComNoUart;
        return;
    }
    s = SlotSettings{true, speedCode, parity, stopBits, dataBits};
    everOpened[port - 1] = true;
}

void ComClose(int port, int& error) {
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    ForgetOpenPort();
    SerialLineClose(slot);
    slots[slot].open = false;
}

void ComReleaseSlot(int port, int& error) {
    if (!ValidPort(port)) {
        error = kComBadPort;
        return;
    }
    ComFirstUse();
    error = 0;
    int slot = SlotOfPort(port);
    if (slot < 0) return;
    if (slots[slot].open) {
        error = kComSlotOpen;
        return;
    }
    UnbindPort(port);
}

std::string ComRead(int port, int maxCount, int& error) {
    int slot = UseOpen(port, error);
    if (slot < 0) return {};
    return SerialLineRead(slot, std::clamp(maxCount, 1, kComReadMax));
}

void ComWrite(int port, std::string_view text, int& error) {
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    if (!SerialLineWrite(slot, text)) error = kComQueueFull;
}

void ComPushOutput(int port, int& error) {
    int slot = UseOpen(port, error);
    if (slot >= 0) SerialLinePush(slot);
}

void ComWriteNow(int port, std::string_view text, int& taken, int& error) {
    taken = 0;
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    taken = static_cast<int>(SerialLineWriteNow(slot, text));
}

void ComHoldOutput(int port, bool on, int& error) {
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    SerialLineHold(slot, on);
}

void ComInputCount(int port, int& count, int& error) {
    count = 0;
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    count = SerialLineInputCount(slot);
}

void ComOutputStatus(int port, int& sent, int& waiting, int& error) {
    sent = waiting = 0;
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    SerialLineOutputStatus(slot, sent, waiting);
}

void ComModemStatus(int port, ModemStatus& status, int& error) {
    status = ModemStatus{};
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    uint8_t msr = SerialLineModemStatus(slot);
    auto bit = [msr](int b) { return (msr >> b) & 1; };
    status = ModemStatus{bit(7), bit(6), bit(5), bit(4), bit(3), bit(2), bit(1), bit(0)};
}

bool ComCarrierDetect(int port) {
    int error = 0;
    int slot = UseOpen(port, error);
    return slot >= 0 && (SerialLineModemStatus(slot) & 0x80) != 0;
}

void ComSetCtsFlow(int port, bool on, int& error) {
    int slot = Use(port, error);
    if (slot < 0) return;
    SerialLineSetCtsFlow(slot, on);
}

// Sets or clears an output line of a port that has been opened at least once.
static void SetOutputLine(int port, int line, bool on, int& error) {
    int slot = Use(port, error);
    if (slot < 0) return;
    if (!everOpened[port - 1]) {
        error = kComNeverOpened;
        return;
    }
    SerialLineSetOutput(slot, line, on);
}

void ComSetDtr(int port, bool on, int& error) {
    SetOutputLine(port, kLineDtr, on, error);
}

void ComSetRts(int port, bool on, int& error) {
    SetOutputLine(port, kLineRts, on, error);
}

void ComSuspend(int port, int& error) {
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    SerialLineSuspend(slot, true);
}

void ComResume(int port, int& error) {
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    SerialLineSuspend(slot, false);
}

void ComGetLineSettings(int port, int& speedCode, int& parity, int& stopBits, int& dataBits,
                        int& error) {
    speedCode = parity = stopBits = dataBits = 0;
    int slot = UseOpen(port, error);
    if (slot < 0) return;
    const SlotSettings& s = slots[slot];
    speedCode = s.speedCode;
    parity = s.parity;
    stopBits = s.stopBits;
    dataBits = s.dataBits;
}

void ComSetPortConfig(int port, int baseAddress, int irq, int& error) {
    if (!ValidPort(port)) {
        error = kComBadPort;
        return;
    }
    if (irq < 0 || irq > 15) {
        error = kComBadIrq;
        return;
    }
    if (Use(port, error) < 0) return;
    PortTableSet(port, baseAddress, irq);
}

void ComGetPortConfig(int port, int& baseAddress, int& irq, int& error) {
    baseAddress = irq = 0;
    if (!ValidPort(port)) {
        error = kComBadPort;
        return;
    }
    ComFirstUse();
    PortTableGet(port, baseAddress, irq);
    error = 0;
}

void ComUsePs2Ports() {
    ComFirstUse();
    PortTableUsePs2();
}

void DriverShutdown() {
    if (shutDown) return;
    shutDown = true;
    ForgetOpenPort();
    SerialLinesShutdown();
    for (SlotSettings& s : slots) s.open = false;
    UnbindAllPorts();
}
