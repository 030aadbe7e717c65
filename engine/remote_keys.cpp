// Reading the caller's keys from the receive queue, echoing keys, erasing the last one, and the
// file-existence test.
#include <string>

#include "device/serial.h"
#include "engine/caller_line.h"
#include "engine/input.h"
#include "engine/output.h"
#include "platform/files.h"
#include "state/door_state.h"

int RemoteKeysWaiting() {
    if (LocalMode()) return 0;
    if (!CarrierPresent()) HandleCarrierLoss();
    int count = 0, error = 0;
    ComInputCount(CallerPort(), count, error);
    return error == 0 ? count : 0;
}

std::string ReadRemoteChar() {
    if (RemoteKeysWaiting() <= 0) return "";
    int error = 0;
    std::string key = ComRead(CallerPort(), 1, error);
    return error == 0 ? key : "";
}

std::string ReadRemoteKey() {
    if (LocalMode()) return "";
    return RemoteKeysWaiting() > 0 ? ReadRemoteChar() : "";
}

void EchoKey(std::string_view key) {
    EchoText(key);
}

void EraseLastChar(std::string& text) {
    if (text.empty()) return;
    text.pop_back();
    PrintLocal("\b \b", 0);
    SendRemote("\b \b");
}

bool FileExists(std::string_view name) {
    return PathExists(name);
}
