// The serial port driver: logical ports 1-16 bound to two slots, each with 8,192-byte receive
// and transmit rings, CTS flow control, DTR/RTS and the modem-status flags. Every operation
// reports through its last argument: 0 or a negative code. What lies beneath (Linux terminal
// devices, their service in the waits) is platform/'s.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kComBadPort = -1;
constexpr int kComBadSpeed = -2;
constexpr int kComBadParity = -3;
constexpr int kComBadStopBits = -4;
constexpr int kComBadDataBits = -5;
constexpr int kComNotOpen = -7;
constexpr int kComQueueFull = -8;
constexpr int kComNoUart = -9;
constexpr int kComNeverOpened = -13;
constexpr int kComBadIrq = -14;
constexpr int kComNoSlot = -26;
constexpr int kComSlotOpen = -27;

constexpr int kComQueueSize = 8192;
constexpr int kComReadMax = 1024;

// The eight modem-status flags (0/1), bit 7 of the modem status register first.
struct ModemStatus {
    int dcd = 0;
    int ri = 0;
    int dsr = 0;
    int cts = 0;
    int deltaDcd = 0;
    int trailingRi = 0;
    int deltaDsr = 0;
    int deltaCts = 0;
};

// True for one of the eighteen speed codes ComOpen takes.
bool ComSpeedCodeValid(int speedCode);
// The rate the port's line runs at before the driver opens it (the device's own setting); 0 for
// a line without one (a socket, a pipe) or a port that cannot be taken.
int ComLineRate(int port);
void ComOpen(int port, int speedCode, int parity, int stopBits, int dataBits, int& error);
void ComClose(int port, int& error);
void ComReleaseSlot(int port, int& error);
std::string ComRead(int port, int maxCount, int& error);
// Queues text; while the queue is empty it is gathered with what follows it and goes to the
// line in one write when the door next waits (see platform/serial_line.h).
void ComWrite(int port, std::string_view text, int& error);
// Hands what is gathered to the line now.
void ComPushOutput(int port, int& error);
// Hands as much of text to the line as it takes at once while nothing is queued before it
// (a batch of a streaming display file); taken says how many bytes that was, often 0.
void ComWriteNow(int port, std::string_view text, int& taken, int& error);
// Holds output in the transmit queue while text streams (see platform/line/serial_line.h).
void ComHoldOutput(int port, bool on, int& error);
void ComInputCount(int port, int& count, int& error);
void ComOutputStatus(int port, int& sent, int& waiting, int& error);
void ComModemStatus(int port, ModemStatus& status, int& error);
// True when the port is open and its carrier-detect line is on (ComModemStatus's dcd alone,
// for the carrier test made several times a line).
bool ComCarrierDetect(int port);
void ComSetCtsFlow(int port, bool on, int& error);
void ComSetDtr(int port, bool on, int& error);
void ComSetRts(int port, bool on, int& error);
void ComSuspend(int port, int& error);
void ComResume(int port, int& error);
void ComGetLineSettings(int port, int& speedCode, int& parity, int& stopBits, int& dataBits,
                        int& error);
void ComSetPortConfig(int port, int baseAddress, int irq, int& error);
void ComGetPortConfig(int port, int& baseAddress, int& irq, int& error);
void ComUsePs2Ports();
// Restores every port and ends the driver; runs once (program end and the signal handlers).
void DriverShutdown();
