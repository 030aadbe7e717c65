// Reading a file line by line: line ends, a last line without one, lines longer than the
// buffer, going back to a remembered line, and a missing file.
#include "platform/files/line_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LineFileTest : public ::testing::Test {
protected:
    // The process id in the name keeps test programs running at once apart. Nothing is created
    // here, and TearDown's remove accepts a path that was never written.
    void SetUp() override {
        path = fs::temp_directory_path() / ("tv_lines_" + std::to_string(getpid()));
    }
    void TearDown() override { fs::remove(path); }
    // Opening for output truncates, so a shorter case leaves no bytes of the one before it.
    void Write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // Starts at the file's current position, not at its beginning, so it also collects what
    // remains after a seek.
    std::vector<std::string> ReadAll(LineFile& file) {
        std::vector<std::string> lines;
        std::string line;
        while (LineFileRead(file, line)) lines.push_back(line);
        return lines;
    }
    fs::path path;
};

TEST_F(LineFileTest, SplitsAtLineFeedsAndKeepsEverythingElse) {
    struct Case {
        std::string bytes;
        // Only the line feed is dropped, a carriage return stays, and a final line feed adds no
        // empty line after it.
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"one\r\ntwo\n\nthree", {"one\r", "two", "", "three"}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
        {std::string(40000, 'x') + "\nend\n", {std::string(40000, 'x'), "end"}},
    };
    for (const Case& c : cases) {
        Write(c.bytes);
        LineFile file;
        ASSERT_TRUE(LineFileOpen(file, path.string()));
        EXPECT_EQ(ReadAll(file), c.lines) << c.bytes.substr(0, 40);
        std::string line = "untouched";
        EXPECT_FALSE(LineFileRead(file, line));
    }
}

TEST_F(LineFileTest, TellAndSeekReturnToALine) {
    std::string bytes;
    for (int n = 0; n < 3000; ++n) bytes += "line " + std::to_string(n) + "\r\n";
    Write(bytes);
    LineFile file;
    ASSERT_TRUE(LineFileOpen(file, path.string()));
    std::string line;
    for (int n = 0; n < 1234; ++n) ASSERT_TRUE(LineFileRead(file, line));
    int64_t at = LineFileTell(file);
    EXPECT_EQ(at, static_cast<int64_t>(bytes.find("line 1234\r\n")));
    std::vector<std::string> rest = ReadAll(file);
    ASSERT_EQ(rest.size(), 3000u - 1234u);
    // The file was read to its end, so seeking must also make reading possible again.
    ASSERT_TRUE(LineFileSeek(file, at));
    EXPECT_EQ(ReadAll(file), rest);
}

TEST_F(LineFileTest, MissingFileDoesNotOpen) {
    LineFile file;
    EXPECT_FALSE(LineFileOpen(file, (path / "nowhere").string()));
    EXPECT_FALSE(LineFileIsOpen(file));
    std::string line;
    // Reading a file that failed to open reports no line.
    EXPECT_FALSE(LineFileRead(file, line));
}

}  // namespace
