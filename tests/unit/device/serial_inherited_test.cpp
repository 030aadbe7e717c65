// The serial driver on lines the board hands over: a socket with the telnet layer (escaping,
// negotiation, end of line, carrier), a pass-through socket, and a terminal descriptor put back
// as found. The test plays the caller on the other end of a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "device/serial_ports.h"
#include "platform/wait.h"
#include "serial_pty.h"

namespace {

constexpr int kPort = 2;
constexpr char IAC = '\xFF', WILL = '\xFB', WONT = '\xFC', DO = '\xFD', DONT = '\xFE';

// The server's offers on a fresh connection: echo, suppress go-ahead, binary both ways.
const std::string kOffers = std::string{IAC,    WILL, '\x01', IAC,    WILL, '\x03', IAC,   WILL,
                                        '\x00', IAC,  DO,     '\x00', IAC,  DO,     '\x03'};

struct SocketLine {
    int peer = -1;   // the caller's end
    int given = -1;  // what the board hands the door
    SocketLine() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
        peer = sv[0];
        given = sv[1];
        setenv(("TOLVANES_COM" + std::to_string(kPort)).c_str(),
               ("fd:" + std::to_string(given)).c_str(), 1);
    }
    ~SocketLine() {
        if (peer >= 0) close(peer);
        if (given >= 0) close(given);
    }
    // What the peer receives until `count` bytes came or nothing more for quietMs, the door
    // waiting meanwhile; on a thread of its own (push false) the door's side waits itself.
    std::string Read(std::size_t count, int quietMs = 2000, bool push = true) const {
        return ReadCallerEnd(peer, count, quietMs, push);
    }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

// A socket line with telnet on (the TELNET item); the default is plain bytes.
class InheritedSocket : public ::testing::Test {
protected:
    SocketLine line;
    void SetUp() override { ComUseTelnet(true); }
    void TearDown() override {
        ReleasePorts({kPort});
        ComUseTelnet(false);
    }
    void Open() {
        int error = 1;
        ComOpen(kPort, 9600, 0, 1, 8, error);
        ASSERT_EQ(error, 0);
    }
    void Write(const std::string& text) {
        int error = 1;
        ComWrite(kPort, text, error);
        ASSERT_EQ(error, 0);
    }
    // What the driver delivers until `count` bytes came.
    std::string Received(std::size_t count) {
        std::string got;
        Eventually([&] {
            int error = 0;
            got += ComRead(kPort, kComReadMax, error);
            return got.size() >= count;
        });
        return got;
    }
    int Carrier() {
        ModemStatus status;
        int error = 0;
        ComModemStatus(kPort, status, error);
        return status.dcd;
    }
};

TEST_F(InheritedSocket, OffersOptionsAndDoublesIacOnOutput) {
    Open();
    EXPECT_EQ(line.Read(kOffers.size()), kOffers);
    Write(
        std::string("A\xFF"
                    "B\xFF\xFF",
                    5));
    EXPECT_EQ(line.Read(8), std::string("A\xFF\xFF"
                                        "B\xFF\xFF\xFF\xFF",
                                        8));
    EXPECT_EQ(Carrier(), 1);
}

TEST_F(InheritedSocket, OutputBeyondWhatThePeerTakesArrivesEncodedWholeAndInOrder) {
    // Written at once while the peer reads slowly: part goes straight from the door's thread,
    // the rest waits in the wire buffer and the queue, and all arrives in order.
    Open();
    line.Read(kOffers.size());
    const std::string text = Pattern(300000);
    std::string expected;
    for (char c : text) expected += c == IAC ? std::string(2, IAC) : std::string(1, c);
    std::string got;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        got = line.Read(expected.size(), 2000, false);
    });
    for (std::size_t done = 0; done < text.size();) {
        const std::string piece = text.substr(done, 4000);
        int error = 0, taken = 0;
        if (done % 8000 == 0) {
            ComWriteNow(kPort, piece, taken, error);
        } else {
            ComWrite(kPort, piece, error);
            if (error == 0) taken = static_cast<int>(piece.size());
        }
        done += static_cast<std::size_t>(taken);
        if (taken == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int waiting = 1, round = 0; waiting > 0 && round < 1000; ++round) {
        WaitForEvent(10);  // the door's waits send the rest
        int error = 0, sent = 0;
        ComOutputStatus(kPort, sent, waiting, error);
    }
    reader.join();
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST_F(InheritedSocket, AnswersOrRefusesNegotiationsAndKeepsThemFromTheCaller) {
    Open();
    line.Read(kOffers.size());
    // Agreeing to what the server offered needs no answer; what it does not do is refused.
    line.Send(std::string{IAC, DO, '\x01', IAC, DO, '\x18', 'k', IAC, WILL, '\x1F', IAC, DO, '\x03',
                          IAC, WILL, '\x00'});
    EXPECT_EQ(line.Read(6), (std::string{IAC, WONT, '\x18', IAC, DONT, '\x1F'}));
    EXPECT_EQ(Received(1), "k");
    EXPECT_EQ(line.Read(1, 200), "");
}

TEST_F(InheritedSocket, ARefusedOptionIsRefusedOnceHoweverOftenItIsAskedFor) {
    Open();
    line.Read(kOffers.size());
    std::string storm;
    for (int i = 0; i < 2000; ++i) storm += std::string{IAC, DO, '\xC8', IAC, WILL, '\x01'};
    line.Send(storm + "k");
    EXPECT_EQ(Received(1), "k");
    EXPECT_EQ(line.Read(7, 300), (std::string{IAC, WONT, '\xC8', IAC, DONT, '\x01'}));
}

TEST_F(InheritedSocket, ACallerNegotiatingWithoutReadingIsNotReadPastWhatWaitsForIt) {
    // Every DONT ECHO and DO ECHO changes the option's state, so each is answered. While the
    // caller reads none of the answers the door stops reading, so that its buffer stays small;
    // once the caller reads, every answer arrives and the input after the storm too.
    Open();
    line.Read(kOffers.size());
    std::string pair = {IAC, DONT, '\x01', IAC, DO, '\x01'};
    std::string storm;
    for (int i = 0; i < 200000; ++i) storm += pair;  // 1.2 MB, far beyond the socket's buffers
    storm += "k";
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (std::size_t done = 0; done < storm.size();) {
            ssize_t n = write(line.peer, storm.data() + done, storm.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        sent = true;
    });
    int most = 0;
    for (int i = 0; i < 150; ++i) {  // the sender blocks: the door has stopped reading
        int error = 0, sentBytes = 0, waiting = 0;
        EXPECT_EQ(ComRead(kPort, kComReadMax, error), "");
        ComOutputStatus(kPort, sentBytes, waiting, error);
        most = std::max(most, waiting);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(sent.load());
    EXPECT_LT(most, 64 * 1024);
    std::string answers;
    std::string expected = {IAC, WILL, '\x01'};  // the first DONT found the offer unanswered
    for (int i = 1; i < 200000; ++i) expected += std::string{IAC, WONT, '\x01', IAC, WILL, '\x01'};
    std::thread reader([&] { answers = line.Read(expected.size(), 2000, false); });
    EXPECT_EQ(Received(1), "k");
    reader.join();
    sender.join();
    ASSERT_EQ(answers.size(), expected.size());
    EXPECT_TRUE(answers == expected);
    EXPECT_EQ(line.Read(1, 200), "");
}

TEST_F(InheritedSocket, CrNulAndCrLfAreOneEnter) {
    Open();
    line.Read(kOffers.size());
    line.Send(std::string("a\r\0b\r\nc\r", 8));
    EXPECT_EQ(Received(6), "a\rb\rc\r");
    line.Send("\nd\n");  // the LF finishing the last CR came in a read of its own
    EXPECT_EQ(Received(2), "d\n");
}

TEST_F(InheritedSocket, CloseLeavesTheSocketConnectedAndReopenDoesNotOfferAgain) {
    Open();
    line.Read(kOffers.size());
    ReleasePorts({kPort});
    pollfd p = {line.peer, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 100), 0) << "the caller saw the line close";
    Open();
    Write("again");
    EXPECT_EQ(line.Read(5), "again");
}

TEST_F(InheritedSocket, PeerClosingDropsCarrier) {
    Open();
    line.Read(kOffers.size());
    close(line.peer);
    line.peer = -1;
    EXPECT_TRUE(Eventually(
        [&] {
            int count = 0, error = 0;
            ComInputCount(kPort, count, error);  // the door's look at the line finds the hang-up
            return Carrier() == 0;
        },
        1000));
    Write("after");  // goes nowhere, never hangs or kills the door
}

TEST_F(InheritedSocket, RawSocketPassesBytesUntouched) {
    ComUseTelnet(false);
    Open();
    Write(std::string("\xFF\r\n", 3));
    EXPECT_EQ(line.Read(3), std::string("\xFF\r\n", 3));
    line.Send(std::string("x\r\0", 3));
    EXPECT_EQ(Received(3), std::string("x\r\0", 3));
}

// Without a word about telnet a socket carries plain bytes: no offer, IAC as a byte both ways.
class DefaultSocket : public InheritedSocket {
protected:
    void SetUp() override {}
};

TEST_F(DefaultSocket, CarriesPlainBytesWithoutTheTelnetItem) {
    Open();
    Write("hi");
    EXPECT_EQ(line.Read(2), "hi") << "nothing before the first text";
    Write(std::string("\xFF\xFB\x01", 3));
    EXPECT_EQ(line.Read(3), std::string("\xFF\xFB\x01", 3));
    line.Send(std::string("\xFF\xFD\x03y", 4));
    EXPECT_EQ(Received(4), std::string("\xFF\xFD\x03y", 4));
}

TEST(InheritedTerminal, ClosePutsTheTerminalBackAndLeavesItOpen) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    setenv("TOLVANES_COM3", ("fd:" + std::to_string(slave)).c_str(), 1);
    int error = 1;
    ComOpen(3, 19200, 0, 1, 8, error);
    ASSERT_EQ(error, 0);
    termios during;
    tcgetattr(slave, &during);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
    ComWrite(3, "hi\n", error);
    ComPushOutput(3, error);
    char buffer[8] = {};
    pollfd p = {master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_EQ(read(master, buffer, sizeof buffer), 3);  // raw: no CR added
    ReleasePorts({3});
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0) << "the descriptor was closed";
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(master);
    close(slave);
}

}  // namespace
