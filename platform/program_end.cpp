// Program-end hooks and the termination signals that run them.
#include "platform/program_end.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr int kMaxHooks = 16;
void (*hooks[kMaxHooks])();
std::atomic<int> hookCount{0};
std::atomic<bool> ran{false};
bool installed = false;

void OnTerminationSignal(int) {
    RunProgramEndHooks();
    _exit(0);
}

// Installs the exit hook and the signal handlers, once.
void Install() {
    if (installed) return;
    installed = true;
    std::atexit(RunProgramEndHooks);
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &action, nullptr);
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

void RunProgramEndHooks() {
    if (ran.exchange(true)) return;
    for (int i = hookCount.load() - 1; i >= 0; --i) hooks[i]();
}
