// Input of keys, lines and fields from the local keyboard and the caller's line, with the
// keyboard time-out, time checks, sysop keys and the chat that runs inside DoorInput.
#pragma once

#include <string>
#include <string_view>

constexpr int kHotKey = -1;        // maxLength of DoorInput: one key, no Enter
constexpr int kChatLineFeeds = 5;  // lineFeeds of DoorInput: start a chat at once

// Shows the prompt and reads an answer into door.inputText.
void DoorInput(std::string_view prompt, int lineFeeds, int maxLength, int colour);
// A ruler of n dashes in parentheses, then DoorInput with the prompt.
void InputField(std::string_view prompt, int maxLength, int rulerColour, int promptColour);
// Waits that many seconds, watching the carrier; for the first dropInputSeconds of them what
// the caller sends (and what came before) is dropped.
void DoorPause(int seconds, int dropInputSeconds = 0);
// Waits that many seconds as DoorPause does, dropping all the caller sends, and goes on until
// the line has been quiet for kQuietSeconds, kQuietBoundSeconds from the start at most (what a
// file-transfer program on the caller's side sends after the transfer is no key).
constexpr int kQuietSeconds = 1;
constexpr int kQuietBoundSeconds = 30;
void DoorPauseDroppingInput(int seconds);
// Drops what waits from the caller: the receive queue and the keys decoded or held; the number
// of bytes and keys dropped.
int DropCallerInput();
// One key waiting from the caller (one character), or "".
std::string ReadRemoteKey();
// Hands bytes read from the caller's line outside the key path (UTF8=AUTO's wait) to the
// caller's key decoder, as if they had just arrived.
void FeedCallerBytes(std::string_view bytes);
// The caller's keys waiting, read from the receive queue and decoded (0 in local mode).
int RemoteKeysWaiting();
// One key of the caller from the receive queue, or "".
std::string ReadRemoteChar();
// Shows the key, or echoMask, on both screens.
void EchoKey(std::string_view key);
// The same for a key that leaves the input open: its echo is all the key puts out, and leaves
// for the caller before the local window shows it.
void EchoTypedKey(std::string_view key);
// Removes the last character of the text and its image on both screens.
void EraseLastChar(std::string& text);
// Moves the last, unfinished word of the chat line to a new line.
void ChatWordWrap();
