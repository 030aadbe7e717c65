// The working state of one DoorInput, shared by the input loop and the chat inside it.
#pragma once

#include <cstdint>
#include <string>

struct InputRun {
    int maxLength = 0;     // -1 hot key, n > 0 a limit, else none
    int64_t deadline = 0;  // keyboard deadline, whole seconds of the door's clock
    bool chatRunning = false;
    bool wrapPending = false;  // a chat key was echoed: look at the column once
    int64_t chatStart = 0;     // whole seconds of the door's clock
    std::string savedText;
    int savedMaxLength = 0;
    std::string savedAllowedKeys;
    std::string savedEchoMask;
};

// Chat start: the greeting, the chat line begins with it, no limit, every key, no mask.
void StartChat(InputRun& run);
// Chat end: the closing line, the interrupted input put back, the chat minutes given back.
void EndChat(InputRun& run);
