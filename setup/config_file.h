// The door's configuration file, open from start-up until the door has read its own lines.
#pragma once

#include <cstdint>
#include <string>

// Opens the configuration file at name; false when it cannot be read.
bool OpenConfigFile(const std::string& name);
// Reads the next line of the open configuration file; false when the file has ended.
bool ReadConfigLine(std::string& line);
// Where the next line starts, and a return to such a place.
int64_t ConfigFileTell();
void ConfigFileSeek(int64_t at);
// Closes the configuration file.
void CloseConfigFile();
