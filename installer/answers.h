// The eleven answers of one installation pass, each kept exactly as it was typed.
#pragma once

#include <string>

struct InstallerAnswers {
    std::string configPath;      // name of the configuration file; the door's argument
    std::string dropFilePath;    // configuration line 1
    std::string boardName;       // configuration line 2
    std::string sysopFirstName;  // configuration line 3
    std::string sysopLastName;   // configuration line 4
    std::string protocolPort;    // configuration line 5
    std::string protocolSpeed;   // configuration line 6
    std::string batchPath;       // name of the start-up batch file
    std::string doorDirectory;   // batch line 2
    std::string bbsDirectory;    // batch line 7
    std::string bbsStartBatch;   // batch line 8, only when not empty
};
