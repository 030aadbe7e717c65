// Terminal devices beneath the serial driver: opening by path, line settings through termios
// (any rate, through Linux's arbitrary-rate interface), the modem lines where the device has
// them, and the state found at open, put back at close. Modem lines are kept in the bits of
// the UART's modem control and status registers (kLine... below).
#pragma once

#include <cstdint>

constexpr int kLineDtr = 0x01;  // outputs (modem control register)
constexpr int kLineRts = 0x02;
constexpr int kLineCts = 0x10;  // inputs (modem status register)
constexpr int kLineDsr = 0x20;
constexpr int kLineRi = 0x40;
constexpr int kLineDcd = 0x80;

struct SerialLineSettings {
    int rate = 0;      // bit/s
    int parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 1;  // 1-2
    int dataBits = 8;  // 5-8
};

// What a device held when the driver took it over.
struct SerialSavedState {
    alignas(8) unsigned char termios[64];
    int lines = 0;
    bool hasLines = false;
    bool valid = false;
};

// Opens a terminal device without making it the controlling terminal and without waiting
// for carrier. Returns the descriptor, or -1 when it cannot be opened or is no terminal.
int SerialDeviceOpen(const char* path);
// Closes a descriptor from SerialDeviceOpen, first clearing hang-up-on-close so that the
// caller stays connected.
void SerialDeviceClose(int fd);
// True when the device answers the modem-line requests (a real port; a pseudo-terminal does
// not).
bool SerialDeviceHasModemLines(int fd);
// Saves the device's termios and modem lines.
bool SerialDeviceSave(int fd, SerialSavedState& saved);
// Puts back what SerialDeviceSave found, with hang-up-on-close clear. Async-signal-safe.
void SerialDeviceRestore(int fd, const SerialSavedState& saved);
// Raw mode, receiver on, modem control ignored for open and read, the given rate and framing.
bool SerialDeviceConfigure(int fd, const SerialLineSettings& settings);
// Reads the device's current rate (output speed), or -1.
int SerialDeviceRate(int fd);
// Reads the modem lines (kLine... bits) into lines; false when the device has none.
bool SerialDeviceGetLines(int fd, int& lines);
// Sets or clears output lines (kLineDtr, kLineRts); does nothing on a device without them.
void SerialDeviceSetLines(int fd, int which, bool on);
// Puts the output lines back to what `lines` holds.
void SerialDeviceWriteLines(int fd, int lines);
// Discards input the device holds.
void SerialDeviceFlushInput(int fd);
// True when the descriptor is the slave side of a pseudo-terminal.
bool SerialDeviceIsPseudoTerminal(int fd);

// A stand-in modem for tests: a device opened from this path (a pseudo-terminal) behaves as
// one with modem lines, starting as `lines` says; the test sets its inputs and reads its
// outputs. One path at a time; an empty path ends it.
void SerialDeviceSimulateLines(const char* path, int lines);
void SerialDeviceSetSimulatedInputs(int inputs);
int SerialDeviceSimulatedOutputs();
