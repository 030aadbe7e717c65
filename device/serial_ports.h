// The serial driver's tables: the port table (base address and interrupt line per logical
// port, kept and checked though on Linux the device is chosen by name), the binding of
// logical ports to the two slots, and the driver's first-use step.
#pragma once

#include <string>

constexpr int kComPorts = 16;
constexpr int kComSlots = 2;

// True for a logical port number 1-16.
bool ValidPort(int port);
// Runs the driver's first-use step once (the program-end hook).
void ComFirstUse();
// The device of a logical port: TOLVANES_COM<n>, else /dev/ttyS<n-1>. Besides a device path,
// TOLVANES_COM<n> may name "fd:N" (a descriptor the door inherited) or "stdio".
std::string ComDevicePath(int port);
// True when the sysop named the port's device (TOLVANES_COM<n> is set and not empty).
bool ComPortDeviceNamed(int port);
// True when the port's line is one handed over rather than a device: "fd:N", "stdio", or a
// connection the door makes ("tcp:HOST:PORT", "unix:PATH").
bool ComPortHandedOver(int port);
// Makes the connection of a port whose line is "tcp:HOST:PORT" or "unix:PATH", once; true for
// other lines.
// False with the reason when the connection cannot be made.
bool ComConnectPortLine(int port, std::string& reason);
// Names the device of a port (as TOLVANES_COM<n>, which child programs see too) unless the
// sysop already set one.
void ComNamePortDevice(int port, const std::string& device);
// Telnet handling on socket lines: off by default (the board does telnet itself); on for TELNET.
void ComUseTelnet(bool on);
// The slot a port is bound to, or -1.
int SlotOfPort(int port);
// Binds the port to a slot if it is not bound yet; returns the slot, or -26 / -9.
int BindPort(int port);
// Unbinds a port and frees its slot.
void UnbindPort(int port);
// Unbinds every port (program end; async-signal-safe).
void UnbindAllPorts();

// The port table.
void PortTableGet(int port, int& baseAddress, int& irq);
void PortTableSet(int port, int baseAddress, int irq);
void PortTableUsePs2();
