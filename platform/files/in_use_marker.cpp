// The in-use marker over POSIX files. The lock is an open-file-description lock (F_OFD_SETLK,
// write lock over the whole file): it belongs to the one descriptor kept open for the visit,
// so that nothing else the process opens or closes can drop it, and it ends with the process.
//
// Order of the steps, so that no other node ever sees the marker under its name unlocked or
// half-written while its owner lives:
//   make:      NAME.new-PID created, locked, written; link()ed to NAME (fails if NAME exists);
//              NAME.new-PID unlinked.
//   take over: NAME opened and its lock taken (a live owner holds it: busy); checked to be
//              still the file under NAME and in the own form; a new NAME.new-PID made as above
//              and rename()d over NAME while the old file's lock is still held.
//   release:   NAME unlinked while the lock is held, then the descriptor closed.
// A filesystem without hard links gets NAME made directly (O_EXCL), locked, then written; a
// marker seen there before it is written is empty and so busy, never stale.
#include "platform/files/in_use_marker.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_replace.h"
#include "platform/program_end.h"

namespace {

constexpr int kClaimRounds = 8;        // a marker that keeps vanishing under us: busy at last
constexpr size_t kMaxContent = 4096;   // more than any marker of ours holds
constexpr int kDirectLockTries = 100;  // another node may hold a fresh marker's lock briefly

// This process's marker; the program-end hook may run in a signal handler, so it only reads
// these and calls stat and unlink.
int ownFd = -1;
ProgramEndName ownName;
dev_t ownDev = 0;
ino_t ownIno = 0;

bool LockWhole(int fd) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The lock failed because another descriptor holds it (a live owner), not for want of locks.
bool HeldElsewhere(int error) {
    return error == EAGAIN || error == EACCES;
}

// True while the file under name is the one open on fd.
bool StillUnderName(int fd, const char* name) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(name, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Removes the marker at program end when it is still ours (a sysop may have deleted it and
// another node made its own since).
void RemoveAtEnd() {
    const char* name = ownName.Take();
    struct stat named;
    if (name && stat(name, &named) == 0 && named.st_dev == ownDev && named.st_ino == ownIno)
        unlink(name);
}

// Keeps fd as this process's marker under name.
void Own(int fd, const std::string& name) {
    struct stat st = {};
    fstat(fd, &st);
    ownFd = fd;
    ownDev = st.st_dev;
    ownIno = st.st_ino;
    ownName.Arm(name, RemoveAtEnd);
}

MarkerClaim Failed(int error) {
    MarkerClaim claim;
    claim.outcome = kMarkerFailed;
    claim.error = error;
    return claim;
}

MarkerClaim Outcome(MarkerOutcome outcome) {
    MarkerClaim claim;
    claim.outcome = outcome;
    return claim;
}

// A complete marker under a temporary name beside name, locked where the filesystem has locks.
// Returns its descriptor, or -1 with errno set.
int MakeTemporary(const std::string& temp, std::string_view content) {
    unlink(temp.c_str());  // left by a killed process that had this process id
    int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // Without locks the marker still keeps others out, as a plain file would.
    if ((LockWhole(fd) || !HeldElsewhere(errno)) && WriteAllBytes(fd, content)) return fd;
    int error = errno;
    close(fd);
    unlink(temp.c_str());
    errno = error;
    return -1;
}

// Makes the marker directly under its name, for a filesystem without hard links.
MarkerClaim MakeDirectly(const std::string& name, std::string_view content) {
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? Outcome(kMarkerBusy) : Failed(errno);
    // A node that looks at the new, empty file holds its lock for a moment.
    int lockError = 0;
    for (int tries = 0; tries < kDirectLockTries; ++tries) {
        lockError = LockWhole(fd) ? 0 : errno;
        if (!HeldElsewhere(lockError)) break;
        usleep(1000);
    }
    if (HeldElsewhere(lockError) || !WriteAllBytes(fd, content)) {
        int error = lockError != 0 && HeldElsewhere(lockError) ? lockError : errno;
        unlink(name.c_str());
        close(fd);
        return Failed(error);
    }
    Own(fd, name);
    return Outcome(kMarkerMade);
}

enum class Found { Busy, Vanished, Stale };

// Looks at the marker under name. Stale: its lock is now held on staleFd, it is still the file
// under name, and content holds its text in the own form.
Found Examine(const std::string& name, MarkerFormTest ownForm, int& staleFd, std::string& content) {
    int fd = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? Found::Vanished : Found::Busy;
    if (!LockWhole(fd)) {  // a live owner, or no locks on this filesystem
        close(fd);
        return Found::Busy;
    }
    // Its owner may have removed it just before the lock came free.
    if (!StillUnderName(fd, name.c_str())) {
        close(fd);
        return Found::Vanished;
    }
    struct stat st;
    content.assign(kMaxContent, '\0');
    ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                    ? pread(fd, content.data(), content.size(), 0)
                    : -1;
    content.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n < 0 || static_cast<size_t>(n) == kMaxContent || !ownForm(content)) {
        close(fd);
        return Found::Busy;
    }
    staleFd = fd;
    return Found::Stale;
}

}  // namespace

MarkerClaim MarkerClaimFor(const std::string& name, std::string_view content,
                           MarkerFormTest ownForm) {
    const std::string temp = name + ".new-" + std::to_string(getpid());
    for (int round = 0; round < kClaimRounds; ++round) {
        int fd = MakeTemporary(temp, content);
        if (fd < 0) return Failed(errno);
        if (link(temp.c_str(), name.c_str()) == 0) {
            unlink(temp.c_str());
            Own(fd, name);
            return Outcome(kMarkerMade);
        }
        int linkError = errno;
        if (linkError != EEXIST) {
            close(fd);
            unlink(temp.c_str());
            if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == ENOSYS)
                return MakeDirectly(name, content);
            return Failed(linkError);
        }
        int staleFd = -1;
        MarkerClaim claim;
        Found found = Examine(name, ownForm, staleFd, claim.staleContent);
        if (found == Found::Stale) {
            // The stale marker's lock is held: no one else can take it over meanwhile.
            bool replaced = rename(temp.c_str(), name.c_str()) == 0;
            int error = errno;
            close(staleFd);
            if (replaced) {
                Own(fd, name);
                claim.outcome = kMarkerTakenOver;
                return claim;
            }
            close(fd);
            unlink(temp.c_str());
            return Failed(error);
        }
        close(fd);
        unlink(temp.c_str());
        if (found == Found::Busy) return Outcome(kMarkerBusy);
    }
    return Outcome(kMarkerBusy);
}

void MarkerRelease() {
    if (ownFd < 0) return;
    const char* name = ownName.Take();
    if (name && StillUnderName(ownFd, name)) unlink(name);
    close(ownFd);
    ownFd = -1;
}

long MarkerProcessId() {
    return static_cast<long>(getpid());
}
