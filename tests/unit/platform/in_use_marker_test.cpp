// The in-use marker between processes, each standing for a node: made when absent, busy while
// its owner lives, taken over once its owner was killed, never taken over in another form, and
// exactly one node inside when two claim it at the same instant.
#include "platform/files/in_use_marker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool OwnForm(std::string_view content) {
    return content.rfind("TEST MARKER ", 0) == 0;
}

std::string Line(const char* who) {
    return std::string("TEST MARKER ") + who + "\r\n";
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A node in a child process: it claims the marker when the start pipe closes (at once without
// one), reports the outcome and then holds what it got until it is killed, without removing
// anything, as a node killed outright would.
struct Node {
    pid_t pid = -1;
    int result = -1;  // the outcome arrives here

    Node(const std::string& marker, const int* start, const char* who) {
        int results[2];
        if (pipe(results) != 0) std::abort();
        pid = fork();
        if (pid == 0) {
            close(results[0]);
            char byte;
            if (start != nullptr) {
                close(start[1]);
                (void)!read(start[0], &byte, 1);
            }
            byte = static_cast<char>('0' + MarkerClaimFor(marker, Line(who), OwnForm).outcome);
            (void)!write(results[1], &byte, 1);
            for (;;) pause();
        }
        close(results[1]);
        result = results[0];
    }
    MarkerOutcome Outcome() {
        char byte = '9';
        EXPECT_EQ(read(result, &byte, 1), 1);
        return static_cast<MarkerOutcome>(byte - '0');
    }
    void Kill() {
        kill(pid, SIGKILL);
        close(result);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

class InUseMarker : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tv_marker_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        marker = dir + "/DORINUSE.LCK";
    }
    void TearDown() override {
        MarkerRelease();
        ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    // Outcomes of two nodes that claim at the same instant; both hold until killed.
    std::vector<MarkerOutcome> ClaimTogether(std::vector<Node>& nodes) {
        int start[2];
        EXPECT_EQ(pipe(start), 0);
        nodes.emplace_back(marker, start, "A");
        nodes.emplace_back(marker, start, "B");
        close(start[0]);
        close(start[1]);  // both go
        return {nodes[0].Outcome(), nodes[1].Outcome()};
    }
    std::string dir, marker;
};

int Inside(const std::vector<MarkerOutcome>& outcomes) {
    int inside = 0;
    for (MarkerOutcome o : outcomes) inside += o == kMarkerMade || o == kMarkerTakenOver;
    return inside;
}

TEST_F(InUseMarker, LiveOwnerKeepsOthersOutAndKilledOwnerIsTakenOver) {
    Node owner(marker, nullptr, "owner");
    ASSERT_EQ(owner.Outcome(), kMarkerMade);
    EXPECT_EQ(Contents(marker), Line("owner"));
    EXPECT_EQ(MarkerClaimFor(marker, Line("me"), OwnForm).outcome, kMarkerBusy);
    EXPECT_EQ(Contents(marker), Line("owner"));

    owner.Kill();
    ASSERT_EQ(Contents(marker), Line("owner"));  // left behind
    MarkerClaim claim = MarkerClaimFor(marker, Line("me"), OwnForm);
    EXPECT_EQ(claim.outcome, kMarkerTakenOver);
    EXPECT_EQ(claim.staleContent, Line("owner"));
    EXPECT_EQ(Contents(marker), Line("me"));
    Node other(marker, nullptr, "other");  // this process holds it now
    EXPECT_EQ(other.Outcome(), kMarkerBusy);
    other.Kill();

    MarkerRelease();
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0);
    Node next(marker, nullptr, "next");
    EXPECT_EQ(next.Outcome(), kMarkerMade);
    next.Kill();
}

TEST_F(InUseMarker, MarkerInAnotherFormKeepsEveryoneOut) {
    const struct {
        const char* name;
        const char* content;  // nullptr: a directory
    } cases[] = {
        {"empty file", ""},
        {"other text", "Closed for repairs, back on Monday\r\n"},
        {"an old door's marker", "Tolvane's - Now Busy - another node\r\n"},
        {"a directory", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content == nullptr) {
            ASSERT_EQ(mkdir(marker.c_str(), 0755), 0);
        } else {
            std::ofstream(marker, std::ios::binary) << c.content;
        }
        EXPECT_EQ(MarkerClaimFor(marker, Line("me"), OwnForm).outcome, kMarkerBusy);
        if (c.content == nullptr) {
            EXPECT_EQ(rmdir(marker.c_str()), 0);
        } else {
            EXPECT_EQ(Contents(marker), c.content);
            EXPECT_EQ(unlink(marker.c_str()), 0);
        }
    }
}

TEST_F(InUseMarker, CannotBeMadeInAMissingDirectory) {
    MarkerClaim claim = MarkerClaimFor(dir + "/no/such/DORINUSE.LCK", Line("me"), OwnForm);
    EXPECT_EQ(claim.outcome, kMarkerFailed);
    EXPECT_EQ(claim.error, ENOENT);
}

// A hundred rounds each: two nodes that find no marker, two that find one stale marker, and two
// that start against a live owner.
TEST_F(InUseMarker, NodesClaimingAtOnceNeverBothGetIn) {
    constexpr int kRounds = 100;
    int wrong[3] = {0, 0, 0};
    for (int round = 0; round < kRounds; ++round) {
        std::vector<Node> nodes;
        unlink(marker.c_str());
        if (Inside(ClaimTogether(nodes)) != 1) ++wrong[0];
        for (Node& n : nodes) n.Kill();  // the marker is stale now

        nodes.clear();
        std::vector<MarkerOutcome> found = ClaimTogether(nodes);
        if (Inside(found) != 1 || (found[0] != kMarkerTakenOver && found[1] != kMarkerTakenOver))
            ++wrong[1];

        std::vector<Node> late;
        nodes.swap(late);
        std::vector<MarkerOutcome> against = ClaimTogether(nodes);
        if (Inside(against) != 0) ++wrong[2];
        for (Node& n : nodes) n.Kill();
        for (Node& n : late) n.Kill();
    }
    EXPECT_EQ(wrong[0], 0) << "no marker: rounds with other than one node inside";
    EXPECT_EQ(wrong[1], 0) << "stale marker: rounds with other than one node taking it over";
    EXPECT_EQ(wrong[2], 0) << "live owner: rounds where a node got in";
}

}  // namespace
