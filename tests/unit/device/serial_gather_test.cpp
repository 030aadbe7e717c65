// What the door writes between two waits leaves in one write, on a plain and on a telnet socket
// (a sequenced-packet socket pair: every write the door makes arrives as one packet), in the
// order written, and goes before the wait blocks; a telnet line's input is decoded by the door's
// own thread; TCP socket lines send at once (TCP_NODELAY) and get their option back at close.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "device/serial_ports.h"
#include "platform/line/serial_inherited.h"
#include "platform/wait.h"
#include "serial_pty.h"

namespace {

constexpr int kPort = 2;
constexpr char IAC = '\xFF', WILL = '\xFB', WONT = '\xFC', DO = '\xFD';

// A socket pair that keeps the door's writes apart: the caller's end reads one write a packet.
struct PacketLine {
    int peer = -1;
    int given = -1;
    PacketLine() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return;
        peer = sv[0];
        given = sv[1];
        setenv(("TOLVANES_COM" + std::to_string(kPort)).c_str(),
               ("fd:" + std::to_string(given)).c_str(), 1);
    }
    ~PacketLine() {
        if (peer >= 0) close(peer);
        if (given >= 0) close(given);
    }
    // The packets that arrive until none more comes for quietMs.
    std::vector<std::string> Packets(int quietMs = 300) const {
        std::vector<std::string> got;
        char buffer[65536];
        for (;;) {
            pollfd p = {peer, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) break;
            ssize_t n = recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    bool Quiet() const {
        pollfd p = {peer, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
    }
};

class GatheredOutput : public ::testing::TestWithParam<bool> {
protected:
    PacketLine line;
    bool telnet() const { return GetParam(); }
    void SetUp() override {
        ASSERT_GE(line.peer, 0);
        ComUseTelnet(telnet());
        int error = 1;
        ComOpen(kPort, -1152, 0, 1, 8, error);
        ASSERT_EQ(error, 0);
        line.Packets(100);  // a telnet line's offers
    }
    void TearDown() override {
        ReleasePorts({kPort});
        ComUseTelnet(false);
    }
    void Write(const std::string& text) {
        int error = 1;
        ComWrite(kPort, text, error);
        ASSERT_EQ(error, 0);
    }
};

TEST_P(GatheredOutput, PiecesWrittenBeforeAWaitLeaveInOneWriteInOrder) {
    // A menu as the door draws it: a colour, a word, a colour, ... the prompt.
    const std::vector<std::string> pieces = {"\x1b[1;33;40m", "Press [",       "\x1b[1;37;40m",
                                             "ANY KEY",       "\x1b[1;33;40m", "] to continue:"};
    std::string whole;
    for (const std::string& piece : pieces) {
        Write(piece);
        whole += piece;
    }
    EXPECT_TRUE(line.Quiet()) << "gathered output left before the door waited";
    WaitForEvent(0);
    EXPECT_EQ(line.Packets(), std::vector<std::string>{whole});

    // A key's echo alone is one write too.
    Write("k");
    WaitForEvent(0);
    EXPECT_EQ(line.Packets(), std::vector<std::string>{"k"});
}

TEST_P(GatheredOutput, MoreThanTheQueueHoldsGoesOutAsItFillsAndArrivesInOrder) {
    // Three queues' worth between two waits: whenever the next piece does not fit, what was
    // gathered goes first; nothing is lost or reordered, and the transmit queue's size holds.
    const std::string text = Pattern(3 * kComQueueSize);
    std::string expected;
    for (char c : text) expected += telnet() && c == IAC ? std::string(2, IAC) : std::string(1, c);
    for (std::size_t at = 0; at < text.size(); at += 1000) {
        const std::string piece = text.substr(at, 1000);
        for (int tries = 0;; ++tries) {
            int error = 0;
            ComWrite(kPort, piece, error);
            if (error == 0) break;
            ASSERT_EQ(error, kComQueueFull);
            ASSERT_LT(tries, 1000);
            WaitForEvent(5);
        }
        int sent = 0, waiting = 0, error = 0;
        ComOutputStatus(kPort, sent, waiting, error);
        ASSERT_LE(waiting, kComQueueSize + 2 * kComQueueSize * telnet());
    }
    WaitForEvent(0);
    std::string got;
    for (const std::string& packet : line.Packets()) {
        EXPECT_LE(packet.size(), static_cast<std::size_t>(2 * kComQueueSize));
        got += packet;
    }
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
}

TEST_P(GatheredOutput, ClosingSendsWhatWasGathered) {
    Write("Good-bye\r\n");
    int error = 0;
    ComClose(kPort, error);
    EXPECT_EQ(line.Packets(), std::vector<std::string>{"Good-bye\r\n"});
}

INSTANTIATE_TEST_SUITE_P(Lines, GatheredOutput, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Telnet" : "Plain"; });

TEST(TelnetOnTheDoorsThread, KeysAreDecodedAndAnsweredWhileTheDoorWaitsAndTheEchoFollows) {
    PacketLine line;
    ASSERT_GE(line.peer, 0);
    ComUseTelnet(true);
    int error = 1;
    ComOpen(kPort, -1152, 0, 1, 8, error);
    ASSERT_EQ(error, 0);
    line.Packets(100);
    for (int i = 0; i < 100 && WaitForEvent(0); ++i) {
    }
    // A request to refuse, an escaped 0xFF and a key, in one packet, read in one wait.
    const std::string typed = {IAC, DO, '\x18', 'k', IAC, IAC};
    ASSERT_EQ(send(line.peer, typed.data(), typed.size(), 0), static_cast<ssize_t>(typed.size()));
    ASSERT_TRUE(WaitForEvent(5000));
    int count = 0;
    ComInputCount(kPort, count, error);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ComRead(kPort, 10, error), "k\xFF");
    EXPECT_EQ(line.Packets(), (std::vector<std::string>{{IAC, WONT, '\x18'}}));
    ComWrite(kPort, "k", error);
    WaitForEvent(0);
    EXPECT_EQ(line.Packets(), std::vector<std::string>{"k"});
    // The peer's agreement to what the door offered needs no answer.
    const std::string agreed = {IAC, DO, '\x01', IAC, WILL, '\x00', 'x'};
    ASSERT_EQ(send(line.peer, agreed.data(), agreed.size(), 0),
              static_cast<ssize_t>(agreed.size()));
    ASSERT_TRUE(WaitForEvent(5000));
    EXPECT_EQ(ComRead(kPort, 10, error), "x");
    EXPECT_TRUE(line.Packets(100).empty());
    ReleasePorts({kPort});
    ComUseTelnet(false);
}

// A connected loopback TCP pair: the board's end and the caller's.
struct TcpPair {
    int board = -1;
    int caller = -1;
    TcpPair() {
        int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            close(listener);
            return;
        }
        caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(caller, reinterpret_cast<sockaddr*>(&address), size) == 0)
            board = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(listener);
    }
    ~TcpPair() {
        if (board >= 0) close(board);
        if (caller >= 0) close(caller);
    }
};

int NoDelay(int fd) {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size);
    return value;
}

TEST(SocketLineOption, TcpLinesSendAtOnceWhileOpenAndGetTheirOptionBackAtClose) {
    TcpPair pair;
    ASSERT_GE(pair.board, 0);
    ASSERT_EQ(NoDelay(pair.board), 0);
    setenv(("TOLVANES_COM" + std::to_string(kPort)).c_str(),
           ("fd:" + std::to_string(pair.board)).c_str(), 1);
    int error = 1;
    ComOpen(kPort, -1152, 0, 1, 8, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(NoDelay(pair.board), 1);
    ComClose(kPort, error);
    EXPECT_EQ(NoDelay(pair.board), 0);
    ReleasePorts({kPort});
}

TEST(SocketLineOption, OnlyTcpSocketsTakeTheOption) {
    TcpPair pair;
    ASSERT_GE(pair.board, 0);
    InheritedLine tcp;
    ASSERT_TRUE(InheritedLineOpen(("fd:" + std::to_string(pair.board)).c_str(), tcp));
    EXPECT_TRUE(InheritedLineSendAtOnce(tcp));
    EXPECT_EQ(NoDelay(pair.board), 1);
    InheritedLineRestoreFlags(tcp);
    EXPECT_EQ(NoDelay(pair.board), 0);
    InheritedLineClose(tcp);

    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    InheritedLine local;
    ASSERT_TRUE(InheritedLineOpen(("fd:" + std::to_string(sv[1])).c_str(), local));
    EXPECT_FALSE(InheritedLineSendAtOnce(local));
    InheritedLineRestoreFlags(local);
    InheritedLineClose(local);
    close(sv[0]);
    close(sv[1]);
}

}  // namespace
