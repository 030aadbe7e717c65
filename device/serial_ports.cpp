// Port table, slot binding and first use. On Linux nothing here touches hardware: the table
// is kept for the kit (which reads it back around external programs), and a port's device is
// the one its environment variable or its ttyS number names.
#include "device/serial_ports.h"

#include <cstdlib>

#include "device/serial.h"
#include "platform/line/serial_inherited.h"
#include "platform/line/serial_line.h"
#include "platform/program_end.h"

namespace {

// Binds logical ports to line slots and keeps a base address and interrupt number for each port.
// BindPort resolves the port's device name from the environment, attaches that line to a free slot
// and records the pair; UnbindPort undoes this. A name must therefore be set before the bind, and
// changing the port table does not alter which device is attached.
constexpr int kDefaultBase[kComPorts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3F8, 0x2F8, 0x3E8, 0x2E8,
                                         0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8};
constexpr int kDefaultIrq[kComPorts] = {4, 3, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int kPs2Base[6] = {0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228};  // ports 3-8

struct PortTable {
    int base[kComPorts];
    int irq[kComPorts];
};

PortTable MakeDefaultTable() {
    PortTable t{};
    for (int i = 0; i < kComPorts; ++i) {
        t.base[i] = kDefaultBase[i];
        t.irq[i] = kDefaultIrq[i];
    }
    return t;
}

PortTable table = MakeDefaultTable();
// The two arrays mirror each other and must change together: port 3 in slot 0 means portSlot[2] is
// 0 and slotPort[0] is 3.
volatile int portSlot[kComPorts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
volatile int slotPort[kComSlots] = {-1, -1};
bool firstUseDone = false;

}  // namespace

bool ValidPort(int port) {
    return port >= 1 && port <= kComPorts;
}

void ComFirstUse() {
    if (firstUseDone) return;
    firstUseDone = true;
    AtProgramEnd(DriverShutdown);
}

std::string ComDevicePath(int port) {
    std::string name = "TOLVANES_COM" + std::to_string(port);
    const char* value = std::getenv(name.c_str());
    // A variable that is set but empty counts as unset, so port 1 then falls back to /dev/ttyS0.
    if (value && *value) return value;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool ComPortDeviceNamed(int port) {
    if (!ValidPort(port)) return false;
    const char* value = std::getenv(("TOLVANES_COM" + std::to_string(port)).c_str());
    return value && *value;
}

bool ComPortHandedOver(int port) {
    return ValidPort(port) && IsInheritedLinePath(ComDevicePath(port).c_str());
}

bool ComConnectPortLine(int port, std::string& reason) {
    // An invalid port yields true and leaves reason untouched.
    return !ValidPort(port) || InheritedLineConnect(ComDevicePath(port).c_str(), reason);
}

void ComNamePortDevice(int port, const std::string& device) {
    if (!ValidPort(port) || ComPortDeviceNamed(port)) return;
    // Overwriting matters for a variable that is set but empty, which passes the check above and
    // would otherwise stay empty.
    setenv(("TOLVANES_COM" + std::to_string(port)).c_str(), device.c_str(), 1);
}

void ComUseTelnet(bool on) {
    SerialLinesUseTelnet(on);
}

int SlotOfPort(int port) {
    return ValidPort(port) ? portSlot[port - 1] : -1;
}

// The port must already be valid, since it indexes the table unchecked. Binding a bound port again
// just returns its slot.
int BindPort(int port) {
    int slot = portSlot[port - 1];
    if (slot >= 0) return slot;
    for (int s = 0; s < kComSlots; ++s) {
        if (slotPort[s] >= 0) continue;
        // A failed attach ends the search without trying the other slot, and as nothing is
        // recorded yet, the slot stays free.
        if (!SerialLineAttach(s, ComDevicePath(port).c_str())) return kComNoUart;
        slotPort[s] = port;
        portSlot[port - 1] = s;
        return s;
    }
    return kComNoSlot;
}

void UnbindPort(int port) {
    int slot = portSlot[port - 1];
    if (slot < 0) return;
    SerialLineDetach(slot);
    slotPort[slot] = -1;
    portSlot[port - 1] = -1;
}

void UnbindAllPorts() {
    // Clears only the bindings; unlike UnbindPort, it detaches no line.
    for (int i = 0; i < kComPorts; ++i) portSlot[i] = -1;
    for (int s = 0; s < kComSlots; ++s) slotPort[s] = -1;
}

void PortTableGet(int port, int& baseAddress, int& irq) {
    baseAddress = table.base[port - 1];
    irq = table.irq[port - 1];
}

void PortTableSet(int port, int baseAddress, int irq) {
    table.base[port - 1] = baseAddress;
    table.irq[port - 1] = irq;
}

void PortTableUsePs2() {
    // Port 3 takes the first entry, 0x3220; ports 1, 2 and 9 to 16 keep their base.
    for (int p = 3; p <= 8; ++p) table.base[p - 1] = kPs2Base[p - 3];
    // Port 1 alone keeps its interrupt.
    for (int p = 2; p <= kComPorts; ++p) table.irq[p - 1] = 3;
}
