// The two serial lines beneath the driver's slots: each holds a terminal device, a receive and
// a transmit ring of 8,192 bytes and the last modem status. One driver thread stands for the
// UART interrupt and the timer tick: it moves bytes between the devices and the rings,
// samples the modem lines and wakes the kit's waits. Once a wait of the kit's has watched a
// line (telnet lines aside), the kit's thread reads the caller's bytes itself, in its waits
// and its looks at the receive queue. The rings are lock-free (one consumer, and one
// producer at a time); opening, closing, suspending and the modem lines are serialised with
// the thread. Modem status bytes use the UART's layout: DCD, RI, DSR, CTS in bits 7-4, their
// changes in bits 3-0.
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
// Queues the whole text for sending; false (nothing queued) when it does not fit. While the
// transmit ring is empty the text goes to the device at once, from the calling thread.
bool SerialLineWrite(int line, std::string_view text);
// Hands as much of text to the device as it takes at once, from the calling thread, while
// nothing waits to be sent before it; returns how many bytes it took (0 when something waits,
// the line is held up or the device takes nothing now; on telnet lines all or nothing).
std::size_t SerialLineWriteNow(int line, std::string_view text);
// Holds output in the transmit ring (on) while text streams, so that it reaches the device in
// runs of a few kilobytes; held bytes also go out when the ring fills, at every wait of the
// kit's (platform/wait.h) and when the hold ends.
void SerialLineHold(int line, bool on);
// Takes up to maxCount received bytes / counts them. Where the kit's thread reads the line,
// an empty queue has the line read first (at most once a clock tick).
std::string SerialLineRead(int line, int maxCount);
int SerialLineInputCount(int line);
// Bytes handed to the device since the last call, and bytes still queued.
void SerialLineOutputStatus(int line, int& sent, int& waiting);
uint8_t SerialLineModemStatus(int line);
void SerialLineSetCtsFlow(int line, bool on);
// Sets or clears DTR or RTS (kLineDtr, kLineRts) on the attached device.
void SerialLineSetOutput(int line, int which, bool on);
void SerialLineSuspend(int line, bool suspended);
// Puts every open device back and stops the thread; once; safe in a signal handler.
void SerialLinesShutdown();
// Telnet on inherited sockets (on by default); off for boards that do telnet themselves.
// Takes effect at the next open.
void SerialLinesUseTelnet(bool on);
