// SaveAd's records, byte for byte, and eight processes saving into one database at once.
#include "door/ad_database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/files/file_lock.h"
#include "state/door_state.h"

namespace {

// Every record is framed by this rule: two around the header line and one after the ad.
const std::string kRule(70, '=');

// The working directory, the clock, door and adLines belong to the whole process, so SetUp puts
// each in a known state for every test, and a fresh directory means that no database exists at the
// start.
class AdDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tv_ads_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ResetDoorState();
        door.baudRate = 1;
        door.userName = "JOHN SMITH";
        for (std::string& line : adLines) line.clear();
        ClockUseTestTime(0, 10 * 3600 + 0.6);  // 01-05-2026 10:00:00.6
        // Counted from the clock, so the test time has to be set first.
        door.logoffMinute = static_cast<Number>(ClockWholeMinutes() + 500);
    }
    void TearDown() override {
        ClockUseSystemTime();
        // Step out of the directory before it is deleted, so the process is not left in one that
        // no longer exists.
        ASSERT_EQ(chdir("/"), 0);
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Binary mode keeps CR LF as stored. A database that does not exist reads as an empty string.
    static std::string Database() {
        std::ifstream in(kAdDatabase, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // All lines are cleared first, so a short ad keeps nothing of a longer one before it. The list
    // must not be longer than adLines, as the index is not checked.
    static void SetAd(const std::vector<std::string>& lines) {
        for (std::string& line : adLines) line.clear();
        for (size_t i = 0; i < lines.size(); ++i) adLines[i] = lines[i];
    }
    std::string dir;
};

// The lines of a record as SaveAd writes them, CR LF after each.
std::string Record(const std::string& from, const std::vector<std::string>& ad) {
    // The time is fixed text: it fits only a save made at the test time 10:00:00.6, which rounds
    // up to 10:00:01.
    std::string out = "\r\n" + kRule + "\r\nDATE: 01-05-2026 TIME: 10:00:01 FROM: " + from +
                      "\r\n" + kRule + "\r\n";
    for (const std::string& line : ad) out += line + "\r\n";
    return out + kRule + "\r\n";
}

TEST_F(AdDatabaseTest, SavedRecordsByteForByte) {
    struct Case {
        std::string name;
        std::vector<std::string> typed;  // adLines as the editor left them
        std::vector<std::string> saved;  // the ad lines of the record
        // The frame takes five lines (empty line, rule, header, rule, closing rule), so one ad
        // line gives 6 and ten give 15.
        size_t lineCount;
    };
    const std::string ten[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    const std::vector<std::string> tenLines(std::begin(ten), std::end(ten));
    const Case cases[] = {
        {"JOHN SMITH", {"One line @X0Cred"}, {"One line @X0Cred"}, 6},
        {"JOHN SMITH", tenLines, tenLines, 15},
        {"JOHN SMITH", {"a", "", "after the gap"}, {"a"}, 6},  // stops at the first empty line
        {std::string(30, 'N'), {"  "}, {"  "}, 6},             // blanks are a line of the ad
    };
    std::string expected;
    for (const Case& c : cases) {
        ClockUseTestTime(0, 10 * 3600 + 0.6);  // each save pauses five seconds afterwards
        door.userName = c.name;
        SetAd(c.typed);
        ASSERT_TRUE(SaveAd());
        const std::string record = Record(c.name, c.saved);
        // The whole file is compared after each save, so a save that changed an earlier record
        // would fail as well.
        expected += record;
        const std::string file = Database();
        EXPECT_EQ(file, expected) << c.typed[0];
        size_t lines = 0;
        for (size_t at = record.find("\r\n"); at != std::string::npos;
             at = record.find("\r\n", at + 2))
            ++lines;
        EXPECT_EQ(lines, c.lineCount);
        // The DATE/TIME/FROM line: 38 characters and the name (68 with 30 characters).
        size_t date = file.rfind("\r\nDATE: ") + 2;
        // The 38 are "DATE: " 6, the date 10, a space 1, "TIME: " 6, the time 8 and " FROM: " 7.
        // rfind picks the record just added.
        EXPECT_EQ(file.find("\r\n", date) - date, 38 + c.name.size());
    }
    // Two records: the closing rule, one empty line, the next opening rule.
    EXPECT_NE(expected.find(kRule + "\r\n\r\n" + kRule + "\r\n"), std::string::npos);
}

TEST_F(AdDatabaseTest, EmptyAdIsNeverWritten) {
    SetAd({"", "line 2"});
    EXPECT_FALSE(SaveAd());
    EXPECT_FALSE(std::ifstream(kAdDatabase).good());
}

TEST_F(AdDatabaseTest, TimeIsRoundedToTheNearestSecondWithinTheDay) {
    // 86399.7 would round to 86400, which is 24:00:00, so the result is held at the last second of
    // the day.
    const std::pair<double, const char*> cases[] = {
        {36000.4, "10:00:00"}, {36000.5, "10:00:01"}, {86399.7, "23:59:59"}, {0.2, "00:00:00"}};
    for (const auto& [seconds, text] : cases) {
        ClockUseTestTime(0, seconds);
        EXPECT_EQ(RecordTimeText(), text) << seconds;
    }
}

TEST_F(AdDatabaseTest, DatabaseThatCannotBeOpenedKeepsTheAd) {
    ASSERT_EQ(mkdir(kAdDatabase, 0777), 0);  // a directory in its place cannot be appended to
    SetAd({"kept"});
    EXPECT_FALSE(SaveAd());
    EXPECT_EQ(adLines[0], "kept");
}

// Eight processes save at the same moment: every record whole, none interleaved.
TEST_F(AdDatabaseTest, EightNodesSavingAtOnce) {
    constexpr int kNodes = 8;
    int start[2];
    // Nothing is ever written to this pipe. Each child blocks in read, which returns 0 once no
    // process holds the write end any more.
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> nodes;
    for (int n = 0; n < kNodes; ++n) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child that kept its own copy of the write end would never see the end of the pipe
            // and would wait forever.
            close(start[1]);
            char c;
            if (read(start[0], &c, 1) != 0) _exit(2);  // everyone goes when the pipe closes
            FileSetShareRetries(5);
            // After fork the child has its own copies of door and adLines, so nodes share only the
            // file.
            door.userName = "NODE " + std::to_string(n);
            std::vector<std::string> ad;
            for (int k = 1; k <= 10; ++k)
                ad.push_back("Node " + std::to_string(n) + " line " + std::to_string(k) + " " +
                             std::string(50, static_cast<char>('a' + n)));
            SetAd(ad);
            // _exit ends the child here, without running TearDown, which would delete the
            // directory under the other nodes.
            _exit(SaveAd() ? 0 : 1);
        }
        nodes.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : nodes) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const std::string all = Database();
    std::vector<bool> seen(kNodes, false);
    size_t at = 0;
    for (int r = 0; r < kNodes; ++r) {
        // The nodes finish in no fixed order, so the record itself tells whose it is; the expected
        // text is then built from that number.
        size_t from = all.find("FROM: NODE ", at);
        ASSERT_NE(from, std::string::npos);
        // "FROM: NODE " is 11 characters long. Only one digit is read, so kNodes must not go above
        // 10.
        int n = all[from + 11] - '0';
        ASSERT_TRUE(n >= 0 && n < kNodes && !seen[n]);
        seen[n] = true;
        std::vector<std::string> ad;
        for (int k = 1; k <= 10; ++k)
            ad.push_back("Node " + std::to_string(n) + " line " + std::to_string(k) + " " +
                         std::string(50, static_cast<char>('a' + n)));
        const std::string record = Record("NODE " + std::to_string(n), ad);
        // The comparison starts at the end of the previous record, not at the name found, so stray
        // bytes between records fail too.
        ASSERT_EQ(all.compare(at, record.size(), record), 0) << "record " << r;
        at += record.size();
    }
    EXPECT_EQ(at, all.size());
}

}  // namespace
