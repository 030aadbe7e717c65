// The two serial lines beneath the driver's slots: each holds a terminal device, a receive and
// a transmit ring of 8,192 bytes and the last modem status. The lines are served on the door's
// own thread: the kit's waits (platform/wait.h) move bytes between the devices and the rings and
// sample the modem lines, and so does a look at the line outside a wait, at most once a clock
// tick. Modem status bytes use the UART's layout: DCD, RI, DSR, CTS in bits 7-4, their changes
// in bits 3-0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/serial_device.h"

constexpr int kSerialLines = 2;
constexpr int kSerialRingSize = 8192;

// Takes the device at path for a line; false when it is no terminal device. "fd:N" and
// "stdio" name a line handed over by the board instead (platform/line/serial_inherited.h).
bool SerialLineAttach(int line, const char* path);
// Gives the device back (the line must be closed).
void SerialLineDetach(int line);
// The rate an attached line's terminal device is set to now; 0 for a line without one (a
// socket, a pipe) or one not attached.
int SerialLineOwnRate(int line);
// Saves the device's state, programs it and starts serving it with empty rings.
bool SerialLineOpen(int line, const SerialLineSettings& settings);
// Stops serving the line, discards both rings and puts the device back as found at open.
void SerialLineClose(int line);
// Queues the whole text for sending; false (nothing queued) when it does not fit even after the
// device took what it would. While the transmit ring is empty the text is gathered with what
// follows it and goes to the device in one write at the next wait (platform/wait.h), or before,
// when no more fits, at a push, a hold or a write around the queue, and at a write or a look at
// the input made 20 ms after the first gathered byte. What is gathered counts as queued; what
// the device does not take waits in the ring for the waits.
bool SerialLineWrite(int line, std::string_view text);
// Hands what is gathered to the device now, and what is queued where poll() finds room (before a
// drain of the queue).
void SerialLinePush(int line);
// Hands what is queued and then as much of text to the device as it takes at once, while
// nothing waits to be sent before it; returns how many bytes of text it took (0 when something
// still waits, the line is held up or the device takes nothing now; on telnet lines all or
// nothing).
std::size_t SerialLineWriteNow(int line, std::string_view text);
// Holds output in the transmit ring (on) while text streams, so that it reaches the device in
// runs of a few kilobytes; held bytes also go out when the ring fills, at every wait of the
// kit's (platform/wait.h) and when the hold ends.
void SerialLineHold(int line, bool on);
// Takes up to maxCount received bytes / counts them, the line read first (at most once a clock
// tick outside the waits). Bytes that arrive while the receive ring is full are read and lost,
// as on a UART.
std::string SerialLineRead(int line, int maxCount);
int SerialLineInputCount(int line);
// Bytes handed to the device since the last call, and bytes still queued (the line served
// first, at most once a clock tick).
void SerialLineOutputStatus(int line, int& sent, int& waiting);
// The modem status; on a device with modem lines the line is served first and a modem-line
// sample taken when due (at most once a clock tick). A line without them shows a hang-up once a
// wait, a look at its input or a write has found it.
uint8_t SerialLineModemStatus(int line);
void SerialLineSetCtsFlow(int line, bool on);
// Sets or clears DTR or RTS (kLineDtr, kLineRts) on the attached device.
void SerialLineSetOutput(int line, int which, bool on);
void SerialLineSuspend(int line, bool suspended);
// Puts every open device back; once; safe in a signal handler (no lock, no allocation).
void SerialLinesShutdown();
// Telnet on inherited sockets (on by default); off for boards that do telnet themselves.
// Takes effect at the next open.
void SerialLinesUseTelnet(bool on);
