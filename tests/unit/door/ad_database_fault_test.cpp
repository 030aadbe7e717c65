// The ad database under load and on a failing disk: twenty processes saving fifty ads each into
// one TOLVANES.DAT through SaveAd get every record in whole, none interleaved, none lost; a save
// that cannot be written (a file-size limit standing for a full disk, a database that may not
// be written) leaves the file as it was byte for byte and the ad in the editor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/ad_database.h"
#include "door/door.h"
#include "platform/clock.h"
#include "platform/files/file_lock.h"
#include "state/door_state.h"

namespace {

const std::string kRule(70, '=');

class AdDatabaseFault : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tv_ads_fault_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ResetDoorState();
        door.baudRate = 1;
        door.userName = "JOHN SMITH";
        ClockUseTestTime(0, 10 * 3600);
        door.logoffMinute = static_cast<Number>(ClockWholeMinutes() + 500);
    }
    void TearDown() override {
        ClockUseSystemTime();
        ASSERT_EQ(chdir("/"), 0);
        ASSERT_EQ(std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str()), 0);
    }
    static std::string Database() {
        std::ifstream in(kAdDatabase, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static void SetAd(const std::vector<std::string>& lines) {
        for (std::string& line : adLines) line.clear();
        for (size_t i = 0; i < lines.size(); ++i) adLines[i] = lines[i];
    }
    std::string dir;
};

// Runs body in a child process and returns its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string AdLine(int node, int ad, int line) {
    return "node " + std::to_string(node) + " ad " + std::to_string(ad) + " line " +
           std::to_string(line) + " " + std::string(40, static_cast<char>('a' + node));
}

TEST_F(AdDatabaseFault, TwentyNodesSavingFiftyAdsEachLoseNothing) {
    constexpr int kNodes = 20;
    constexpr int kAds = 50;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> nodes;
    for (int n = 0; n < kNodes; ++n) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            char c;
            if (read(start[0], &c, 1) != 0) _exit(2);  // all start when the pipe closes
            FileSetShareRetries(5);                    // as the door runs
            door.userName = "NODE " + std::to_string(n);
            for (int a = 0; a < kAds; ++a) {
                std::vector<std::string> ad;
                for (int k = 1; k <= 1 + (n + a) % 10; ++k) ad.push_back(AdLine(n, a, k));
                SetAd(ad);
                // A save may give up on a lock held by busy peers for longer than the retries
                // last (a loaded machine); the ad stays in the editor and the caller saves it
                // again. It must then be in the file once, in whole.
                int tries = 1;
                while (!SaveAd()) {
                    if (++tries > 20) _exit(1);
                }
            }
            _exit(0);
        }
        nodes.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    int failed = 0;
    for (pid_t pid : nodes) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failed, 0) << "nodes whose save failed";

    // Every record in whole: the empty line, the rule, one node's header and lines, the rule.
    std::istringstream in(Database());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << "line without CR LF";
        line.pop_back();
        lines.push_back(line);
    }
    std::set<std::pair<int, int>> seen;
    size_t i = 0;
    while (i < lines.size()) {
        ASSERT_LE(i + 5, lines.size());
        ASSERT_EQ(lines[i], "");
        ASSERT_EQ(lines[i + 1], kRule);
        const std::string& from = lines[i + 2];
        const size_t at = from.find(" FROM: NODE ");
        ASSERT_NE(at, std::string::npos) << from;
        const int n = std::atoi(from.c_str() + at + 12);
        ASSERT_EQ(lines[i + 3], kRule);
        const int a = std::atoi(lines[i + 4].c_str() + lines[i + 4].find(" ad ") + 4);
        const int count = 1 + (n + a) % 10;
        ASSERT_LE(i + 5 + count, lines.size());
        for (int k = 1; k <= count; ++k) ASSERT_EQ(lines[i + 3 + k], AdLine(n, a, k));
        ASSERT_EQ(lines[i + 4 + count], kRule);
        EXPECT_TRUE(seen.insert({n, a}).second) << "record saved twice";
        i += 5 + count;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kNodes * kAds));
}

TEST_F(AdDatabaseFault, SaveThatCannotBeWrittenLeavesFileAndAdAlone) {
    SetAd({"FIRST AD"});
    ASSERT_TRUE(SaveAd());
    const std::string before = Database();
    struct Case {
        const char* name;
        std::function<void()> prepare;  // in the child, before the save
    };
    const size_t size = before.size();
    const Case cases[] = {
        {"file-size limit (full disk)",
         [size] {
             signal(SIGXFSZ, SIG_IGN);  // as the door's start-up leaves it
             struct rlimit limit = {size + 20, size + 20};
             setrlimit(RLIMIT_FSIZE, &limit);
         }},
        {"read-only database",
         [] {
             chmod(kAdDatabase, 0444);
             if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(9);
         }},
    };
    for (const Case& c : cases) {
        SetAd({"SECOND AD, A LONG LINE OF SEVENTY CHARACTERS OR SO TO PASS THE LIMIT.....",
               "AND A SECOND LINE"});
        const int code = InChild([&c] {
            c.prepare();
            if (SaveAd()) return 1;
            return adLines[0].rfind("SECOND AD", 0) == 0 && adLines[1] == "AND A SECOND LINE" ? 0
                                                                                              : 2;
        });
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_EQ(Database(), before) << c.name;
        chmod(kAdDatabase, 0644);
    }
}

}  // namespace
