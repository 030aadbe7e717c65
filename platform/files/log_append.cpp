// One line appended with O_APPEND in one write; the errno text of a failure.
#include "platform/files/log_append.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

bool LogAppendLine(const std::string& path, std::string_view line, int& error) {
    error = 0;
    int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = errno;
        return false;
    }
    ssize_t n;
    do {
        n = write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        error = errno;
    else if (static_cast<size_t>(n) != line.size())
        error = ENOSPC;
    close(fd);
    return error == 0;
}

std::string SystemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text, which may or may not be the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}
