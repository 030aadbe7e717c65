// The bytes of one serial line moved between its descriptors and its rings, without waiting: the
// transmit ring (through the telnet wire buffer on a telnet line), the output gathered for one
// write and text written around the ring to the device, the device's input into the receive ring,
// the poll entries a wait watches the line with and what is done with what the poll found, the
// hang-up and the modem-line sample. Every call is a non-blocking system call or a few; none waits
// for the line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/line/serial_line_record.h"

struct pollfd;

// Hands queued bytes to the device while it takes them (a line with modem lines a little at a
// time, so that little output waits inside the kernel). True when bytes moved or the line was
// found gone.
bool LineTransmit(SerialLineRecord& l);
// The same, only once poll() says the device takes bytes: a pseudo-terminal may take bytes it
// does not announce, and a caller who stopped reading must not seem to read on.
bool LineTransmitWhenWritable(SerialLineRecord& l);
// Hands text to the device while nothing waits to be sent before it, as far as the device takes
// it at once (a telnet line encodes all of it and keeps what the peer does not take yet in the
// wire buffer); removes what was taken from text.
void LineWriteDirect(SerialLineRecord& l, std::string_view& text);

// Puts text behind what waits in the transmit ring; output queued after a hang-up goes nowhere,
// as a UART sends without carrier.
void LineQueue(SerialLineRecord& l, std::string_view text);
// Sends what the door gathered: in one write as far as the device takes it, the rest into the
// transmit ring.
void LineSendGathered(SerialLineRecord& l);
// The same once the first gathered byte has waited 20 ms (a door busy between its writes).
void LineSendGatheredIfOld(SerialLineRecord& l);

enum class LineReceived { kNothing, kBytes, kEnded };

// Reads what the device has into the receive ring until it has nothing more: bytes beyond the
// ring's room are read and lost, as on a UART whose buffer is full. A telnet line is decoded on
// the way and its answers go to the peer; it is not read while its answers wait beyond the limit.
LineReceived LineReceive(SerialLineRecord& l);

// Adds the poll entries a wait watches a served line with (at most two, none when room is less):
// its input (always, for a hang-up, and for input unless its answers to the peer wait beyond the
// limit) and, while output waits and may go, its output. Returns how many it added.
int LineWatch(const SerialLineRecord& l, pollfd* entries, int room);
// Serves what poll() found on one of the line's entries: reads, hangs up (keeping what came
// before), writes on. True when bytes moved or the line hung up.
bool LineServeEntry(SerialLineRecord& l, const pollfd& entry);

// Marks the line hung up: carrier off with its change flagged, and pending output dropped, so
// that a writer waiting for room is not left waiting.
void LineHangUp(SerialLineRecord& l);

// Monotonic milliseconds, the modem-line sample's clock.
int64_t LineNowMs();
// Reads the modem lines when their sample is due (every 55 ms) and records them with their
// changes since the last sample; true when an input line changed.
bool LineSampleIfDue(SerialLineRecord& l, int64_t nowMs);
// Starts the samples: the lines as found now, no changes, the next sample in 55 ms.
void LineStartSamples(SerialLineRecord& l);
