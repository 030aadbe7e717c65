// Replacing a file read before in one step: contents, permissions, symbolic links and other files
// found at the name, and failures that leave the old file alone.
#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Each test gets an empty directory named after the process id, so test processes running at once
// stay apart; tests within one process reuse the name one after another.
class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tv_replace_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // A test may end with the directory still read-only, and then its entries could not be
        // unlinked; the owner's rights come back first.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Opens through the name and truncates: an existing file keeps its inode and mode, and a
    // symbolic link is followed to its target. The stream closes at the end of the statement, so
    // the bytes are in the file for the next step.
    void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Replaces the file as the write-back does: read first, then written.
    bool Replace(const fs::path& path, std::string_view bytes, int* errorOut = nullptr) {
        std::string old;
        FileIdentity read;
        int error = 0;
        // When the read fails, the replacement is not tried and error stays 0.
        bool ok = ReadWholeFile(path.string(), old, &read) &&
                  ReplaceReadFile(path.string(), bytes, read, error);
        if (errorOut) *errorOut = error;
        return ok;
    }
    std::string Read(const fs::path& path) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path.string(), bytes));
        return bytes;
    }
    fs::path dir;
};

TEST_F(FileReplace, ReplacesContentsKeepsPermissionsAndLeavesNoTemporaryFile) {
    fs::path file = dir / "DOOR.SYS";
    // The old text is far longer than the ten new bytes, so a tail left uncut would show in the
    // comparison.
    Write(file, std::string(300, 'x'));
    chmod(file.c_str(), 0640);
    // The explicit length carries the text past its NUL; without it the string would end after the
    // five bytes "new\r\n".
    ASSERT_TRUE(Replace(file, std::string("new\r\n\0tail", 10)));
    EXPECT_EQ(Read(file), std::string("new\r\n\0tail", 10));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A name that is, or has become, a symbolic link or another file than the one read is neither
// written through nor replaced, in the directory that may be written and in the one that may not.
TEST_F(FileReplace, OnlyTheFileReadIsWrittenNeverThroughALink) {
    const fs::path name = dir / "DOOR.SYS", other = dir / "NODE2.SYS";
    // swap runs between the read and the replacement; error is the code expected from both
    // ReplaceReadFile and ReadSameFile.
    struct Case {
        const char* what;
        bool linkAtStart;  // the name was a link when it was read
        std::function<void()> swap;
        int error;
    };
    const Case cases[] = {
        {"a link swapped in", false,
         [&] {
             fs::remove(name);
             fs::create_symlink(other, name);
         },
         kReplaceIsLink},
        {"a link at start-up", true, [] {}, kReplaceIsLink},
        {"another file renamed over it", false,
         [&] {
             // The new file is written beside the old one and renamed, since writing to the name
             // itself would refill the same inode and leave the same file there.
             Write(dir / "SWAP", "swapped in");
             fs::rename(dir / "SWAP", name);
         },
         kReplaceOtherFile},
        {"a hard link to another file", false,
         [&] {
             // A hard link is an ordinary file to a link check; only its identity tells that the
             // name now leads to the other node's file, which a write in place would change.
             fs::remove(name);
             fs::create_hard_link(other, name);
         },
         kReplaceOtherFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before may have left a link at the name, and Write would go through it into
        // NODE2.SYS.
        fs::remove(name);
        Write(other, "the other node's drop file");
        if (c.linkAtStart)
            fs::create_symlink(other, name);
        else
            Write(name, "read at start-up");
        std::string old;
        FileIdentity read;
        ASSERT_TRUE(ReadWholeFile(name.string(), old, &read));
        c.swap();
        // Taken after the swap, because whatever was swapped in is what has to survive the refused
        // replacement.
        const bool wasLink = fs::is_symlink(name);
        const std::string before = Read(name);
        // A writable directory permits a new file and a rename, a read-only one only a write in
        // place; both ways have to refuse. For root, whom directory modes do not stop, the
        // directory stays writable in both rounds.
        for (bool readOnlyDir : {false, true}) {
            if (readOnlyDir && geteuid() != 0)
                fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
            int error = 0;
            EXPECT_FALSE(ReplaceReadFile(name.string(), "this caller's record", read, error));
            EXPECT_EQ(error, c.error);
            fs::permissions(dir, fs::perms::owner_all);
            std::string again;
            EXPECT_EQ(ReadSameFile(name.string(), read, again, error), false);
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(fs::is_symlink(name), wasLink);
        EXPECT_EQ(Read(name), before);
        EXPECT_EQ(Read(other), "the other node's drop file");
        // The two entries are DOOR.SYS and NODE2.SYS; a third would be a temporary file left
        // behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    }
    EXPECT_EQ(FileReplaceErrorText(kReplaceIsLink), "it is a symbolic link");
    EXPECT_EQ(FileReplaceErrorText(kReplaceOtherFile), "it is no longer the file that was read");
}

// A drop file made read-only keeps its contents and its mode; the failure is "Permission denied".
TEST_F(FileReplace, AReadOnlyFileIsNotReplaced) {
    const fs::path file = dir / "DOOR.SYS";
    Write(file, "old");
    std::string old;
    FileIdentity read;
    ASSERT_TRUE(ReadWholeFile(file.string(), old, &read));
    // The directory stays writable, so a rename alone would succeed: it needs rights on the
    // directory, not on the file it replaces.
    chmod(file.c_str(), 0444);
    int error = 0;
    EXPECT_FALSE(ReplaceReadFile(file.string(), "new", read, error));
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(FileReplaceErrorText(error), "Permission denied");
    EXPECT_EQ(Read(file), "old");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileReplace, FailuresLeaveTheOldFileAsItWas) {
    int error = 0;
    // A missing name is reported as ENOENT, not as another file, and nothing is created in its
    // place.
    EXPECT_FALSE(ReplaceReadFile((dir / "MISSING.SYS").string(), "new", FileIdentity(), error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(fs::exists(dir / "MISSING.SYS"));
    EXPECT_FALSE(Replace(dir, "new"));  // a directory is no drop file

    fs::path file = dir / "DOOR.SYS";
    Write(file, "old");
    if (geteuid() != 0) {  // root writes into read-only directories
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(Replace(file, "new"));
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(Read(file), "old");
    }
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile((dir / "MISSING.SYS").string(), bytes));
}

// Runs the replacement as a user who may write the file but not its directory, in a child
// process: the test's own user when it is not root (the directory made read-only), else
// "nobody". With a size limit, the child may write no file beyond it (a full disk).
bool ReplaceWithoutDirectoryRights(const fs::path& dir, const fs::path& file,
                                   const std::string& bytes = "new contents",
                                   rlim_t sizeLimit = RLIM_INFINITY) {
    std::string old;
    FileIdentity read;
    // The identity is taken before the fork, so the child inherits it along with the path.
    if (!ReadWholeFile(file.string(), old, &read)) return false;
    if (geteuid() != 0)
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    else
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user id is no longer root's, setgid would be refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        // Unless ignored, this signal would kill the child at the size limit; now the write fails
        // and the replacement has to deal with it.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {sizeLimit, sizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        int error = 0;
        // _exit leaves without running the exit handlers and stream flushes copied from the
        // parent. Only success or failure gets back, not the error code.
        _exit(ReplaceReadFile(file.string(), bytes, read, error) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(dir, fs::perms::owner_all);
    // Exit codes 1 and 2 and death by a signal all count as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileReplace, AWritableFileInADirectoryThatIsNotIsOverwrittenInPlace) {
    fs::path file = dir / "DOOR.SYS";
    Write(file, std::string(200, 'x'));
    // With 0666 even "nobody" may write the file that root created.
    chmod(file.c_str(), 0666);
    ASSERT_TRUE(ReplaceWithoutDirectoryRights(dir, file));
    EXPECT_EQ(Read(file), "new contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileReplace, InPlaceATextThatDoesNotFitLeavesTheOldFileWholeAndAShorterOneIsCutToSize) {
    fs::path file = dir / "DOOR.SYS";
    const std::string old(4090, 'o');
    Write(file, old);
    chmod(file.c_str(), 0666);
    const std::string longer = std::string(4200, 'n');
    // The limit leaves 4096 - 4090 = 6 bytes of growth. Writing the 4200 bytes straight over the
    // old text would replace all of it and then stop at 4096, leaving neither version whole.
    EXPECT_FALSE(ReplaceWithoutDirectoryRights(dir, file, longer, 4096));
    EXPECT_TRUE(Read(file) == old) << "the old file was torn";
    ASSERT_TRUE(ReplaceWithoutDirectoryRights(dir, file, longer, 8192));
    EXPECT_TRUE(Read(file) == longer);
    // Going from 4200 bytes to 7, the file must also be cut, or the rest of the longer text would
    // follow the new one.
    ASSERT_TRUE(ReplaceWithoutDirectoryRights(dir, file, "short\r\n"));
    EXPECT_EQ(Read(file), "short\r\n");
}

TEST_F(FileReplace, InPlaceOnAFullFileSystemTheOldFileStaysWhole) {
    // A file system with no block left: the old file's last page has room for 6 bytes more.
    fs::path board = dir / "board";
    fs::create_directories(board);
    // Mounting needs root, so for other users the command is not even run and the test is skipped.
    if (geteuid() != 0 ||
        system(("mount -t tmpfs -o size=64k tmpfs " + board.string() + " 2>/dev/null").c_str()) !=
            0)
        GTEST_SKIP() << "no tmpfs to fill";
    fs::path file = board / "DOOR.SYS";
    const std::string old(4090, 'o');
    Write(file, old);
    chmod(file.c_str(), 0666);
    {
        // Each block is flushed so that the full disk shows up as a stream error, which ends the
        // loop. The scope closes the filler before the replacement starts.
        std::ofstream filler(board / "FILLER", std::ios::binary);
        const std::string block(512, '\0');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    const bool replaced = ReplaceWithoutDirectoryRights(board, file, std::string(4200, 'n'));
    // Read before the unmount, which takes the files with it. The checks wait until after it, so
    // that a failed one cannot leave the mount in the way of TearDown.
    const std::string after = Read(file);
    EXPECT_EQ(system(("umount " + board.string()).c_str()), 0);
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(after == old) << "the old file was torn: " << after.size() << " bytes";
}

TEST_F(FileReplace, OfTwoReplacingOneFileTheSecondWaitsAndFindsTheFirstOnesFile) {
    fs::path file = dir / "DOOR.SYS";
    Write(file, "read by both");
    std::string old;
    FileIdentity read;
    ASSERT_TRUE(ReadWholeFile(file.string(), old, &read));
    // The first node holds the file's lock between its check and its rename.
    int first = open(file.c_str(), O_RDONLY);
    // flock belongs to the open file description, so it also holds off a second opening of the
    // file within the same process.
    ASSERT_EQ(flock(first, LOCK_EX), 0);
    bool secondOk = true;
    int secondError = 0;
    std::thread second(
        [&] { secondOk = ReplaceReadFile(file.string(), "second", read, secondError); });
    // Gives the second time to reach the lock. Should it start later still, it finds the renamed
    // file and the outcome is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Write(dir / "first.new", "first");
    fs::rename(dir / "first.new", file);
    // Closing releases the lock, and only after the rename: the second wakes when the name already
    // leads to the new file.
    close(first);
    second.join();
    EXPECT_FALSE(secondOk);
    EXPECT_EQ(secondError, kReplaceOtherFile);
    EXPECT_EQ(Read(file), "first");
}

TEST_F(FileReplace, AFileWhoseNameIsAsLongAsAllowedIsReplacedAsAnyOther) {
    // A file name may usually have 255 bytes, so a temporary name made by adding a suffix to the
    // longest one would be refused.
    for (size_t length : {240u, 245u, 255u}) {
        fs::path file = dir / std::string(length, 'D');
        Write(file, "old");
        EXPECT_TRUE(Replace(file, "new")) << length;
        EXPECT_EQ(Read(file), "new");
        fs::remove(file);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

}  // namespace
