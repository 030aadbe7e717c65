// Helpers shared by the engine's modules: local mode, the port number, the transmit queue wait
// and the local cursor column.
#pragma once

#include <string>
#include <string_view>

// True while nothing goes to a serial port (baudRate 1).
bool LocalMode();
// The port number handed to the serial driver.
int CallerPort();
// Puts the bytes into the transmit queue, waiting for room without spinning; the carrier is
// watched only while it has to wait. Nothing in local mode. While it waits, a line that takes
// no byte for door.keyboardTimeout seconds ends the visit as the keyboard time-out does, and
// so does the caller's time running out.
void QueueForCaller(std::string_view bytes);
// From now on the waits for room in the transmit queue take at most this many seconds in all
// (close-down); once they are used up, bytes that do not fit are dropped. Only ever lowers the
// limit.
void LimitCallerOutputWait(double seconds);
// Marks a display file streaming (on) or not: the caller's output is gathered into batches of
// 64 KB, each handed to the line in one write while it keeps up; what the line does not take
// goes into the transmit queue as it makes room while the next batch is gathered (what was
// gathered goes out before anything that may wait for the caller and when streaming ends);
// the status line and the local keyboard are looked at less often.
void StreamingText(bool on);
// Queues what streaming gathered and queues directly from now on (before anything that may
// wait for the caller); returns whether it was gathering, for ResumeGathering.
bool PauseGathering();
// Gathers again after PauseGathering when it was gathering before.
void ResumeGathering(bool wasGathering);
// Waits until the transmit queue has gone out, the carrier is lost or the queue stood still
// for five seconds (CTS held off); at once when the line was given up. Nothing in local mode.
void DrainCallerQueue();
// The caller's bytes as the line carries them: the same view in CP437, else their UTF-8 in buffer.
std::string_view CallerLineBytes(std::string_view cp437, std::string& buffer);
// Milliseconds until the caller's key decoder ends a held sequence (a lone ESC becomes the ESC
// key then), or -1 when it holds none.
int RemoteKeyDueMs();
// Forgets what the caller's key decoder holds (tests start afresh with it).
void ResetRemoteKeys();
// The local cursor column (1-based) of the current window.
int LocalCursorColumn();
// Shows typed text on both screens as typed (no codes or macros), or echoMask per character.
void EchoText(std::string_view text);
// Its halves: the caller's echo (masked where the input is masked), then the local window's.
void EchoRemote(std::string_view text);
void EchoLocal(std::string_view text);
// Hands what waits for the caller to the line now, in one write where the line takes it.
void PushRemote();
// The time of day as hh:mm.
std::string ClockHoursMinutes();
