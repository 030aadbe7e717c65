// The local console: local key poll, external commands, the sysop's shell.
#include "kit/console.h"

#include <cstdlib>
#include <string>

#include "platform/local_keyboard.h"

int LocalKeyPressed(std::string& key) {
    key = KeyboardRead();
    return key.empty() ? 0 : 1;
}

// Until the console module lands: runs the command with the system's interpreter.
void RunExternal(std::string_view command) {
    std::string line(command);
    [[maybe_unused]] int status = std::system(line.c_str());
}

void SysopShell() {}
