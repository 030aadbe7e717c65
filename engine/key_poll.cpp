// The key poll that never waits, answering in inputText.
#include "engine/key_poll.h"

#include "engine/input.h"
#include "setup/setup.h"
#include "state/door_state.h"

// A local key wins; the caller's queue is only read when no local key is waiting, so that no
// key of the caller is taken and thrown away.
std::string GetKey() {
    std::string key;
    if (LocalKeyPressed(key)) {
        door.inputText = key;
    } else {
        door.inputText = ReadRemoteKey();
    }
    return door.inputText;
}
