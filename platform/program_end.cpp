// Program-end hooks, the orderly-end requests of the termination signals and the hard stop.
// The handlers only record, write to the self-pipe and arm the alarm; the close-down itself
// runs on the main thread from WaitForEvent.
#include "platform/program_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/wait.h"

namespace {

constexpr int kMaxHooks = 16;
constexpr int kRequestSignals[] = {SIGTERM, SIGHUP, SIGINT};

void (*hooks[kMaxHooks])();
std::atomic<int> hookCount{0};
std::atomic<bool> ran{false};
bool installed = false;

void (*requestHandler)(int) = nullptr;
volatile sig_atomic_t requestSignal = 0;  // the first request's signal
std::atomic<bool> requestServed{false};
int requestPipe[2] = {-1, -1};  // wakes the waits when a request arrives
unsigned hardStopSeconds = kHardStopSeconds;

// Runs the hooks and ends the program at once (from a signal handler).
[[noreturn]] void HardStop() {
    RunProgramEndHooks();
    _exit(0);
}

void OnHardStopSignal(int) {
    HardStop();
}

// The first request is recorded, wakes the waits and arms the hard stop; later ones are dropped.
void OnRequestSignal(int sig) {
    if (requestSignal != 0) return;
    requestSignal = sig;
    if (requestHandler == nullptr) HardStop();
    // The hard stop's alarm is taken over only now, so that SIGALRM stays free until then.
    struct sigaction action = {};
    action.sa_handler = OnHardStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(hardStopSeconds);
    if (requestPipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(requestPipe[1], &byte, 1);
    }
}

void DrainRequestPipe(int fd) {
    char buffer[16];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

// Sets a handler with every termination signal blocked while it runs; a signal ignored at
// start stays ignored.
void Catch(int sig, void (*handler)(int)) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM}) sigaddset(&action.sa_mask, s);
    sigaction(sig, &action, nullptr);
}

// Installs the exit hook, the self-pipe and the signal handlers, once.
void Install() {
    if (installed) return;
    installed = true;
    std::atexit(RunProgramEndHooks);
    if (pipe2(requestPipe, O_NONBLOCK | O_CLOEXEC) == 0) {
        WaitAddSource(requestPipe[0]);
        WaitSetDrain(requestPipe[0], DrainRequestPipe);
    } else {
        requestPipe[0] = requestPipe[1] = -1;
    }
    signal(SIGXFSZ, SIG_IGN);
    for (int sig : kRequestSignals) Catch(sig, OnRequestSignal);
    Catch(SIGQUIT, OnHardStopSignal);
}

}  // namespace

void AtProgramEnd(void (*hook)()) {
    Install();
    int n = hookCount.load();
    if (n < kMaxHooks) {
        hooks[n] = hook;
        hookCount.store(n + 1);
    }
}

void ProgramEndName::Arm(const std::string& name, void (*hook)()) {
    armed.store(false);
    if (name.size() >= sizeof text) return;
    std::memcpy(text, name.c_str(), name.size() + 1);
    armed.store(true);
    if (!hooked) {
        hooked = true;
        AtProgramEnd(hook);
    }
}

void RunProgramEndHooks() {
    if (ran.exchange(true)) return;
    for (int i = hookCount.load() - 1; i >= 0; --i) hooks[i]();
}

void ProgramEndSetRequestHandler(void (*handler)(int signal)) {
    Install();
    requestHandler = handler;
}

void ProgramEndServeRequest() {
    if (requestSignal == 0 || requestHandler == nullptr || requestServed.exchange(true)) return;
    alarm(hardStopSeconds);  // the close-down gets the whole delay, however late it begins
    requestHandler(requestSignal);
}

void ProgramEndSetHardStopSeconds(int seconds) {
    hardStopSeconds = seconds > 0 ? static_cast<unsigned>(seconds) : 1;
}

int ProgramEndRequestSignal() {
    return requestSignal;
}

const char* ProgramEndSignalName(int sig) {
    switch (sig) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        case SIGQUIT:
            return "SIGQUIT";
        default:
            return "signal";
    }
}
