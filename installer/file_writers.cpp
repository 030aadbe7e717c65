// Builds the configuration and batch file lines and the start script from the answers and
// writes them to disk. The answers go into the files as bytes; nothing is passed to a command
// interpreter, and in the start script each answer is one quoted word of the shell.
#include "installer/file_writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// True when text ends in ".sh", in any letter case.
bool EndsInSh(const std::string& text) {
    if (text.size() < 3) return false;
    std::string tail = text.substr(text.size() - 3);
    return tail[0] == '.' && (tail[1] == 's' || tail[1] == 'S') &&
           (tail[2] == 'h' || tail[2] == 'H');
}

// The path without the extension of its last part (a leading dot is no extension).
std::string WithoutExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    return dot == std::string::npos || dot <= name ? path : path.substr(0, dot);
}

// Writes all of text to the descriptor; the errno of a failure, else 0.
int WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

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

StartFilePaths StartFilePathsOf(const std::string& batchPath) {
    if (batchPath.empty()) return {"", ""};
    if (EndsInSh(batchPath)) return {WithoutExtension(batchPath) + ".BAT", batchPath};
    return {batchPath, WithoutExtension(batchPath) + ".sh"};
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TextLines StartScriptLines(const InstallerAnswers& answers) {
    // The door replaces the shell, so that the board's signals (SIGHUP at a hang-up) reach it
    // and the board waits for the door itself; it removes its work files on every way out.
    return {
        "#!/bin/sh",
        "# Starts Tolvane's for one caller; written by Kestrun beside the DOS batch file.",
        "# The board's arguments (-D PATH, -N NODE, items such as UTF8 or LOG) are passed on.",
        "cd -- " + ShellQuoted(answers.doorDirectory) + " || exit 1",
        "exec tolvanes " + ShellQuoted(answers.configPath) + " \"$@\"",
    };
}

std::string WriteScriptLines(const std::string& path, const TextLines& lines) {
    if (path.empty()) return "no file name was given";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    if (fd < 0) return std::strerror(errno);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    int error = WriteAll(fd, text);
    // Executable for whoever may read it (an existing file keeps its other permissions).
    struct stat st;
    if (error == 0 && fstat(fd, &st) == 0) {
        mode_t mode = st.st_mode & 07777;
        if (fchmod(fd, mode | ((mode & 0444) >> 2)) != 0) error = errno;
    }
    if (close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? std::string() : std::strerror(error);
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
