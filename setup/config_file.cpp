// The door's configuration file: its lines read one by one, CR LF or LF, up to a DOS end mark.
#include "setup/config_file.h"

#include "platform/files/line_file.h"

namespace {

LineFile configFile;

}  // namespace

bool OpenConfigFile(const std::string& name) {
    return LineFileOpen(configFile, name);
}

bool ReadConfigLine(std::string& line) {
    if (!LineFileRead(configFile, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '\x1A') return false;  // DOS end-of-file mark
    return true;
}

int64_t ConfigFileTell() {
    return LineFileTell(configFile);
}

void ConfigFileSeek(int64_t at) {
    LineFileSeek(configFile, at);
}

void CloseConfigFile() {
    LineFileClose(configFile);
}
