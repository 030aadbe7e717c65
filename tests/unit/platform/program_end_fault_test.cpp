// Termination signals: an orderly-end request runs its handler once, from the next wait; a
// program that never waits is stopped hard through the hooks; SIGQUIT stops at once; a signal
// ignored at start stays ignored; a file-size limit fails a write instead of killing. Each case
// runs in a child process, whose signal state is its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/program_end.h"
#include "platform/wait.h"

namespace {

int report = -1;  // the child's end of the pipe to the test
int served = 0;
int servedSignal = 0;

void Say(char what) {
    [[maybe_unused]] ssize_t n = write(report, &what, 1);
}

void CountRequest(int sig) {
    ++served;
    servedSignal = sig;
    Say('R');
}

void HookRan() {
    Say('H');
}

struct ChildEnd {
    int status = 0;
    std::string said;  // what the child wrote to the pipe
};

// Runs body in a child; body's return value is the exit code.
ChildEnd RunChild(const std::function<int()>& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        report = fds[1];
        _exit(body());
    }
    close(fds[1]);
    ChildEnd end;
    char buffer[64];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) end.said.append(buffer, n);
    close(fds[0]);
    waitpid(pid, &end.status, 0);
    return end;
}

bool ExitedWith(const ChildEnd& end, int code) {
    return WIFEXITED(end.status) && WEXITSTATUS(end.status) == code;
}

TEST(ProgramEndFault, RequestRunsOnceFromTheNextWaitWhateverFollows) {
    ChildEnd end = RunChild([] {
        ProgramEndSetRequestHandler(CountRequest);
        raise(SIGTERM);
        if (served != 0) return 10;           // nothing runs inside the signal handler
        if (!WaitForEvent(60000)) return 11;  // the request wakes the wait
        for (int sig : {SIGINT, SIGHUP, SIGTERM}) raise(sig);
        WaitForEvent(20);
        WaitForEvent(20);
        if (ProgramEndRequestSignal() != SIGTERM || servedSignal != SIGTERM) return 12;
        return served;
    });
    EXPECT_TRUE(ExitedWith(end, 1)) << "status " << end.status;
    EXPECT_EQ(end.said, "R");
}

TEST(ProgramEndFault, ProgramThatNeverWaitsIsStoppedThroughTheHooks) {
    ChildEnd end = RunChild([] {
        ProgramEndSetHardStopSeconds(1);
        AtProgramEnd(HookRan);
        ProgramEndSetRequestHandler(CountRequest);
        raise(SIGINT);
        for (int i = 0; i < 50; ++i) sleep(1);  // busy elsewhere, never in a wait
        return 20;
    });
    EXPECT_TRUE(ExitedWith(end, 0)) << "status " << end.status;
    EXPECT_EQ(end.said, "H");  // the hooks ran; the orderly end never did
}

TEST(ProgramEndFault, HardStopCases) {
    struct Case {
        const char* name;
        int sig;
        bool handler;
    };
    const Case cases[] = {
        {"SIGQUIT stops at once", SIGQUIT, true},
        {"a request without a handler stops at once", SIGTERM, false},
    };
    for (const Case& c : cases) {
        ChildEnd end = RunChild([&c] {
            AtProgramEnd(HookRan);
            if (c.handler) ProgramEndSetRequestHandler(CountRequest);
            raise(c.sig);
            return 30;
        });
        EXPECT_TRUE(ExitedWith(end, 0)) << c.name << ": status " << end.status;
        EXPECT_EQ(end.said, "H") << c.name;
    }
}

TEST(ProgramEndFault, SignalIgnoredAtStartStaysIgnored) {
    ChildEnd end = RunChild([] {
        signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        ProgramEndSetRequestHandler(CountRequest);
        raise(SIGHUP);
        WaitForEvent(20);
        return ProgramEndRequestSignal() == 0 && served == 0 ? 0 : 40;
    });
    EXPECT_TRUE(ExitedWith(end, 0)) << "status " << end.status;
    EXPECT_EQ(end.said, "");
}

TEST(ProgramEndFault, WritePastFileSizeLimitFailsInsteadOfKilling) {
    char pattern[] = "/tmp/tv_fsize_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/big";
    ChildEnd end = RunChild([&path] {
        ProgramEndSetRequestHandler(CountRequest);
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        std::string bytes(200, 'x');
        ssize_t first = write(fd, bytes.data(), bytes.size());  // the part that fits
        ssize_t second = write(fd, bytes.data(), bytes.size());
        return first == 100 && second < 0 && errno == EFBIG ? 0 : 50;
    });
    EXPECT_TRUE(ExitedWith(end, 0)) << "status " << end.status;
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

}  // namespace
