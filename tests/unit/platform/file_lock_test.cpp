// Locked appends in one piece, cut back on a short write; snapshots under the shared lock;
// cutting a copy back.
#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_replace.h"

namespace {

class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tv_file_lock_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/TOLVANES.DAT";
        FileSetShareRetries(3);
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Contents() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string dir;
    std::string path;
};

TEST_F(FileLockTest, AppendCreatesThenAppends) {
    EXPECT_EQ(FileAppendLocked(path, "one\r\n"), kAppendDone);
    EXPECT_EQ(FileAppendLocked(path, "two\r\n"), kAppendDone);
    EXPECT_EQ(Contents(), "one\r\ntwo\r\n");
}

TEST_F(FileLockTest, AppendIntoMissingDirectoryReportsOpenFailure) {
    EXPECT_EQ(FileAppendLocked(dir + "/no/such/TOLVANES.DAT", "x"), kAppendOpenFailed);
}

// A child holds the lock while the parent tries: the retries run out and nothing is written;
// a snapshot's shared lock runs out the same way.
TEST_F(FileLockTest, LockHeldElsewhereFailsAfterRetriesAndWritesNothing) {
    ASSERT_EQ(FileAppendLocked(path, "old\r\n"), kAppendDone);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(path.c_str(), O_WRONLY);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
        char c = 'r';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        if (read(release[0], &c, 1) < 0) _exit(1);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    FileSetShareRetries(1);
    EXPECT_EQ(FileAppendLocked(path, "new\r\n"), kAppendLockFailed);
    uintmax_t length = 7;
    EXPECT_EQ(FileSnapshotLength(path, length), kSnapshotLockFailed);
    EXPECT_EQ(length, 7u);
    ASSERT_EQ(write(release[1], "g", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(), "old\r\n");
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// A rewrite holds the lock and renames a new file over the database while a save waits for the
// lock on the old one: the record lands in the new file, not in the old one that is gone.
TEST_F(FileLockTest, SaveWaitingThroughARewriteAppendsToTheNewFile) {
    ASSERT_EQ(FileAppendLocked(path, "old\r\n"), kAppendDone);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t parent = getpid();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LockedFile held;
        int error = 0;
        if (!FileLockWhole(path, true, nullptr, held, error)) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        // Waits until the parent has the old file open (a bound on the wait only keeps a broken
        // parent from hanging the test), then puts the new one in its place.
        const std::string fds = "/proc/" + std::to_string(parent) + "/fd/";
        for (int pass = 0, open = 0; !open && pass < 20000; ++pass) {
            usleep(500);
            for (int fd = 3; fd < 64 && !open; ++fd) {
                char target[4096];
                ssize_t n = readlink((fds + std::to_string(fd)).c_str(), target, sizeof target);
                open = n > 0 && std::string(target, static_cast<size_t>(n)) == path;
            }
        }
        if (!ReplaceFileByRename(path, "rewritten\r\n", error)) _exit(1);
        FileUnlockWhole(held);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    FileSetShareRetries(50);
    EXPECT_EQ(FileAppendLocked(path, "new\r\n"), kAppendDone);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(), "rewritten\r\nnew\r\n");
    close(ready[0]);
    close(ready[1]);
}

// A file-size limit stands for a full disk: the part of the record that fitted is cut off.
TEST_F(FileLockTest, ShortWriteCutsTheFileBackToItsOldLength) {
    ASSERT_EQ(FileAppendLocked(path, "first record\r\n"), kAppendDone);
    const std::string before = Contents();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {static_cast<rlim_t>(before.size() + 10),
                               static_cast<rlim_t>(before.size() + 10)};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(FileAppendLocked(path, std::string(100, 'x')));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kAppendWriteFailed);
    EXPECT_EQ(Contents(), before);
}

// Eight processes append 100 records each at once: every record is whole and on its own.
TEST_F(FileLockTest, ConcurrentAppendsNeverInterleave) {
    constexpr int kProcesses = 8;
    constexpr int kRecords = 100;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(start[1]);
            char c;
            if (read(start[0], &c, 1) != 0) _exit(2);  // all start when the pipe closes
            FileSetShareRetries(50);
            for (int r = 0; r < kRecords; ++r) {
                std::string line(4000, static_cast<char>('A' + p));
                std::string record = "BEGIN " + std::to_string(p) + "\r\n" + line + "\r\nEND\r\n";
                if (FileAppendLocked(path, record) != kAppendDone) _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream in(Contents());
    std::string begin, body, end;
    int counts[kProcesses] = {};
    while (std::getline(in, begin)) {
        ASSERT_TRUE(std::getline(in, body));
        ASSERT_TRUE(std::getline(in, end));
        ASSERT_EQ(begin.rfind("BEGIN ", 0), 0u);
        int p = std::stoi(begin.substr(6));
        ASSERT_TRUE(p >= 0 && p < kProcesses);
        EXPECT_EQ(body, std::string(4000, static_cast<char>('A' + p)) + "\r");
        EXPECT_EQ(end, "END\r");
        ++counts[p];
    }
    for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(counts[p], kRecords) << "process " << p;
}

// A snapshot taken while a writer is in the middle of a record waits for it: the length never
// ends inside the record. Another reader's snapshot does not hold it up.
TEST_F(FileLockTest, SnapshotNeverEndsInsideARecordBeingWritten) {
    ASSERT_EQ(FileAppendLocked(path, "old\r\n"), kAppendDone);
    for (short childLock : {F_WRLCK, F_RDLCK}) {
        SCOPED_TRACE(childLock == F_WRLCK ? "writer" : "reader");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int fd = open(path.c_str(), O_RDWR | O_APPEND);
            struct flock lock = {};
            lock.l_type = childLock;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
            if (childLock == F_WRLCK && write(fd, "half", 4) != 4) _exit(1);
            if (write(ready[1], "r", 1) != 1) _exit(1);
            usleep(100 * 1000);
            if (childLock == F_WRLCK && write(fd, " rec\r\n", 6) != 6) _exit(1);
            _exit(0);  // the lock goes with the process
        }
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        // A writer is waited for (ten seconds: a slow machine still gets the lock); another
        // reader is no conflict at all, not even for one try.
        FileSetShareRetries(childLock == F_WRLCK ? 50 : 0);
        uintmax_t length = 0;
        EXPECT_EQ(FileSnapshotLength(path, length), kSnapshotDone);
        EXPECT_EQ(length, Contents().size()) << Contents();
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        close(ready[0]);
        close(ready[1]);
    }
    EXPECT_EQ(Contents(), "old\r\nhalf rec\r\n");
}

TEST_F(FileLockTest, SnapshotOfMissingFileReportsOpenFailure) {
    uintmax_t length = 7;
    EXPECT_EQ(FileSnapshotLength(dir + "/NOSUCH.DAT", length), kSnapshotOpenFailed);
}

TEST_F(FileLockTest, CutToShortensOnlyALongerFile) {
    const struct {
        const char* content;
        uintmax_t length;
        bool result;
        const char* after;
    } cases[] = {
        {"whole\r\nhalf", 7, true, "whole\r\n"},
        {"whole\r\n", 7, true, "whole\r\n"},
        {"who", 7, true, "who"},  // a copy that came out short is left as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(FileCutTo(path, c.length), c.result);
        EXPECT_EQ(Contents(), c.after);
    }
    EXPECT_FALSE(FileCutTo(dir + "/NOSUCH.TXT", 0));
}

}  // namespace
