// Builds the configuration and batch file lines from the answers and writes them to disk.
// The answers go into the files as bytes; nothing is passed to a command interpreter.
#include "installer/file_writers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

TextLines ConfigFileLines(const InstallerAnswers& answers) {
    return {answers.dropFilePath,  answers.boardName,    answers.sysopFirstName,
            answers.sysopLastName, answers.protocolPort, answers.protocolSpeed};
}

TextLines BatchFileLines(const InstallerAnswers& answers) {
    TextLines lines = {
        "@ECHO OFF",
        "CD " + answers.doorDirectory,
        "TOLVANES " + answers.configPath,
        "IF EXIST TOLVANES.TXT DEL TOLVANES.TXT",
        "IF EXIST TOLVANES.ZIP DEL TOLVANES.ZIP",
        "IF EXIST TOLVANES.TMP DEL TOLVANES.TMP",
        "CD " + answers.bbsDirectory,
    };
    if (!answers.bbsStartBatch.empty()) lines.push_back(answers.bbsStartBatch);
    return lines;
}

std::string WriteTextLines(const std::string& path, const TextLines& lines) {
    if (path.empty()) return "no file name was given";
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return errno != 0 ? std::strerror(errno) : "cannot be opened";
    int error = 0;
    for (const std::string& line : lines) {
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
            std::fwrite("\r\n", 1, 2, file) != 2) {
            error = errno != 0 ? errno : EIO;
            break;
        }
    }
    if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error == 0 ? std::string() : std::strerror(error);
}
