// Output files put in place by a rename: "NAME.new-PID" beside NAME, synced, then renamed.
#include "platform/files/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_replace.h"

namespace {

constexpr size_t kFlushAt = 1 << 16;

// Writes the buffer out; remembers the first failure.
void Flush(OutputFile& out) {
    // Once a write has failed nothing more goes out, so out.error keeps the errno of that first
    // failure until OutputFileFinish reports it.
    if (out.buffer.empty() || out.failed) return;
    if (!WriteAllBytes(out.fd, out.buffer)) {
        out.failed = true;
        out.error = errno;
    }
    out.buffer.clear();
}

}  // namespace

OutputFile::~OutputFile() {
    // After a successful or failed OutputFileFinish the temporary name is empty, so this removes
    // only a file that was never finished.
    OutputFileAbandon(*this);
}

bool OutputFileOpen(const std::string& path, OutputFile& out) {
    out.path = path;
    out.failed = false;
    out.buffer.clear();
    if (path.empty()) {
        out.fd = STDOUT_FILENO;
        return true;
    }
    // Beside the target, so that the rename stays within one directory; "list.txt" in process 42
    // is written as "list.txt.new-42".
    out.temporary = path + ".new-" + std::to_string(getpid());
    // A leftover of the same name would make the O_EXCL open below fail.
    unlink(out.temporary.c_str());
    out.fd =
        open(out.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out.fd < 0) {
        out.error = errno;
        out.temporary.clear();
        return false;
    }
    struct stat old;
    // The mode given to open is cut by the umask, while fchmod sets the old file's permission bits
    // exactly.
    if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(out.fd, old.st_mode & 07777);
    return true;
}

void OutputFileWrite(OutputFile& out, std::string_view bytes) {
    out.buffer += bytes;
    if (out.buffer.size() >= kFlushAt) Flush(out);
}

bool OutputFileFinish(OutputFile& out) {
    Flush(out);
    if (out.path.empty()) {
        // Standard output is only let go of here, neither synced nor closed.
        out.fd = -1;
        return !out.failed;
    }
    if (!out.failed && fsync(out.fd) != 0) {
        out.failed = true;
        out.error = errno;
    }
    // Closed even after a failure, but an earlier errno is kept.
    if (close(out.fd) != 0 && !out.failed) {
        out.failed = true;
        out.error = errno;
    }
    out.fd = -1;
    if (!out.failed && rename(out.temporary.c_str(), out.path.c_str()) != 0) {
        out.failed = true;
        out.error = errno;
    }
    if (out.failed) {
        unlink(out.temporary.c_str());
    }
    out.temporary.clear();
    return !out.failed;
}

void OutputFileAbandon(OutputFile& out) {
    if (out.path.empty() || out.temporary.empty()) return;
    if (out.fd >= 0) close(out.fd);
    out.fd = -1;
    unlink(out.temporary.c_str());
    out.temporary.clear();
}
