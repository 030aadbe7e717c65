// Replacing a file in one step: contents, permissions, symbolic links, and failures that leave
// the old file alone.
#include "platform/files/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tv_replace_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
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
    Write(file, std::string(300, 'x'));
    chmod(file.c_str(), 0640);
    ASSERT_TRUE(ReplaceFileContents(file.string(), std::string("new\r\n\0tail", 10)));
    EXPECT_EQ(Read(file), std::string("new\r\n\0tail", 10));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileReplace, ALinkStaysALinkAndItsTargetIsReplaced) {
    fs::path target = dir / "node1.sys";
    fs::path link = dir / "DOOR.SYS";
    Write(target, "old");
    fs::create_symlink(target, link);
    ASSERT_TRUE(ReplaceFileContents(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new");
}

TEST_F(FileReplace, FailuresLeaveTheOldFileAsItWas) {
    EXPECT_FALSE(ReplaceFileContents((dir / "MISSING.SYS").string(), "new"));
    EXPECT_FALSE(fs::exists(dir / "MISSING.SYS"));
    EXPECT_FALSE(ReplaceFileContents(dir.string(), "new"));  // a directory is no drop file

    fs::path file = dir / "DOOR.SYS";
    Write(file, "old");
    if (geteuid() != 0) {  // root writes into read-only directories
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(ReplaceFileContents(file.string(), "new"));
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(Read(file), "old");
    }
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile((dir / "MISSING.SYS").string(), bytes));
}

// Runs the replacement as a user who may write the file but not its directory: the test's own
// user when it is not root (the directory made read-only), else "nobody" in a child process.
bool ReplaceWithoutDirectoryRights(const fs::path& dir, const fs::path& file) {
    if (geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        bool ok = ReplaceFileContents(file.string(), "new contents");
        fs::permissions(dir, fs::perms::owner_all);
        return ok;
    }
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(ReplaceFileContents(file.string(), "new contents") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileReplace, AWritableFileInADirectoryThatIsNotIsOverwrittenInPlace) {
    fs::path file = dir / "DOOR.SYS";
    Write(file, std::string(200, 'x'));
    chmod(file.c_str(), 0666);
    ASSERT_TRUE(ReplaceWithoutDirectoryRights(dir, file));
    EXPECT_EQ(Read(file), "new contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
