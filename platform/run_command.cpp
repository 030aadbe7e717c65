// Child programs. The door's SIGINT and SIGQUIT are ignored while a child runs (as system()
// does), and a command leads its own process group, which holds the local terminal's foreground
// meanwhile, so that Ctrl-C at the local terminal reaches only the child. The child gets a copy of
// the environment with PATH = working directory : dos/ : PATH (the system's default path when
// PATH is unset or empty), and no descriptor above 2 but the one a command is handed as 3; a
// command gets an inherited caller's line as its standard input and output. The dos/ folder is the
// first that exists of: the installed one (a path relative to the binary's folder, fixed when the
// build was configured, so that a relocated installation still finds it) and dos/ beside the
// binary (in the build tree a link to the source tree's).
#include "platform/run_command.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/line/serial_device.h"
#include "platform/line/serial_inherited.h"
#include "platform/line/telnet_relay.h"
#include "platform/program_end.h"

extern char** environ;

#ifndef TOLVANES_INSTALLED_DOS_DIR
#define TOLVANES_INSTALLED_DOS_DIR ""
#endif

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder holding the running program.
std::string ProgramFolder() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The system's default command path (confstr's _CS_PATH).
std::string SystemDefaultPath() {
    char buffer[PATH_MAX];
    size_t n = confstr(_CS_PATH, buffer, sizeof buffer);
    return n > 0 && n <= sizeof buffer ? std::string(buffer) : std::string("/bin:/usr/bin");
}

std::string WorkingDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// The environment for a child, as "NAME=value" texts, with the door's PATH in front.
std::vector<std::string> ChildEnvironment() {
    std::string path = WorkingDirectory();
    std::string dos = DosFolder();
    if (!dos.empty()) path += ":" + dos;
    // A board that starts the door with an environment of its own may leave PATH out (or
    // empty, which would mean the working directory alone): the system's default path then.
    const char* old = std::getenv("PATH");
    path += ":";
    path += old && *old ? std::string(old) : SystemDefaultPath();
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "PATH=", 5) != 0) env.emplace_back(*e);
    env.push_back("PATH=" + path);
    return env;
}

// True when both descriptors are open on the same file (a terminal, a socket).
bool SameFile(int a, int b) {
    struct stat sa, sb;
    return a >= 0 && b >= 0 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reads what waits on a child's standard error into errors, up to the bound; false at its end.
bool TakeErrors(int fd, std::string* errors) {
    constexpr std::size_t kErrorsMax = 64 * 1024;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    if (errors && errors->size() < kErrorsMax)
        errors->append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                     kErrorsMax - errors->size()));
    return true;
}

// Waits for the child, reading its standard error pipe (errFd, -1 for none) meanwhile. A
// command's process group is ended when an orderly end is asked for. The exit status as
// RunCommand gives it, or -1.
int WaitForChild(pid_t pid, bool ownGroup, int errFd, std::string* errors) {
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int64_t killAt = -1;
    bool killed = false;
    int status = 0;
    int result = -1;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (done < 0 && errno != EINTR) break;
        if (ownGroup && ProgramEndRequestSignal() != 0) {
            if (killAt < 0) {
                kill(-pid, SIGTERM);
                killAt = NowMs() + 1000;
            } else if (!killed && NowMs() >= killAt) {
                kill(-pid, SIGKILL);
                killed = true;
            }
        }
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(fds, 2, 200) > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) &&
            !TakeErrors(errFd, errors)) {
            close(errFd);
            errFd = -1;
        }
    }
    // What the child's group left running goes with it when the door is ending.
    if (ownGroup && ProgramEndRequestSignal() != 0) kill(-pid, SIGKILL);
    if (errFd >= 0) {
        // What the child wrote last; a program it left running may hold the pipe open.
        pollfd p = {errFd, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && TakeErrors(errFd, errors)) {
        }
        close(errFd);
    }
    if (pidFd >= 0) close(pidFd);
    return result;
}

// Forks, execs argv with the child environment and waits; everything is built before fork.
// onTerminal: standard output and error go to the terminal of standard input, and the child
// stays in the door's process group. Otherwise a caller's line the board handed over as a
// descriptor becomes the child's standard input and output, and the child leads a process
// group of its own, which gets the local terminal's foreground while it runs.
int RunChild(const std::vector<std::string>& args, bool onTerminal, int shared = -1,
             const TransferLine* transfer = nullptr, std::string* errors = nullptr) {
    int callerIn = -1, callerOut = -1;
    bool telnet = false;
    if (onTerminal || !ChildCallerLine(callerIn, callerOut, telnet)) callerIn = callerOut = -1;
    std::string lineEnvironment;
    int ownDevice = -1;
    if (!onTerminal && callerIn < 0 && transfer && !transfer->device.empty()) {
        ownDevice = SerialDeviceOpen(transfer->device.c_str());
        if (ownDevice >= 0 && SerialDeviceIsPseudoTerminal(ownDevice)) {
            callerIn = callerOut = ownDevice;
            lineEnvironment = "TOLVANES_COM" + std::to_string(transfer->port) + "=stdio";
        } else {
            SerialDeviceClose(ownDevice);
            ownDevice = -1;
        }
    }
    const int lineIn = callerIn;
    // A pseudo-terminal loses what the sender leaves in it at its end; a serial port sends it.
    const bool terminal = lineIn >= 0 && isatty(lineIn) && SerialDeviceIsPseudoTerminal(lineIn);
    // The child's standard error never goes to the caller: not where the door's own is the
    // caller's line, nor, while the child has the caller's line, where the door's own leads to no
    // terminal (a board's pipe, which a board may pass on to the caller).
    const bool errorsHidden = SameFile(STDERR_FILENO, callerIn) ||
                              SameFile(STDERR_FILENO, callerOut) ||
                              (callerIn >= 0 && !isatty(STDERR_FILENO));
    int errPipe[2] = {-1, -1};
    if (!onTerminal && errorsHidden)
        if (pipe2(errPipe, O_CLOEXEC) != 0) errPipe[0] = errPipe[1] = -1;
    SerialSavedState saved;
    TelnetRelay relay;
    if (lineIn >= 0 && (telnet || (transfer && terminal))) {
        // The relay copies bytes as they are: the terminal must not change them meanwhile.
        if (terminal && SerialDeviceSave(lineIn, saved))
            SerialDeviceConfigure(lineIn, SerialLineSettings{SerialDeviceRate(lineIn), 0, 1, 8});
        if (!TelnetRelayStart(callerIn, callerOut, relay, telnet)) {
            SerialDeviceRestore(lineIn, saved);
            if (ownDevice >= 0) SerialDeviceClose(ownDevice);
            for (int fd : errPipe)
                if (fd >= 0) close(fd);
            return -1;
        }
        callerIn = callerOut = relay.childEnd;
    }
    std::vector<std::string> env = ChildEnvironment();
    if (!lineEnvironment.empty()) {
        const std::string name = lineEnvironment.substr(0, lineEnvironment.find('=') + 1);
        std::erase_if(env, [&name](const std::string& e) { return e.starts_with(name); });
        env.push_back(lineEnvironment);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The local terminal's foreground goes to the child's group while it runs, so that Ctrl-C
    // there reaches the child. Not the caller's line: the relay, in the door's group, reads it.
    const bool foreground = !onTerminal && isatty(STDIN_FILENO) && tcgetpgrp(0) == getpgrp() &&
                            !SameFile(STDIN_FILENO, lineIn);

    struct sigaction ignore = {}, oldInt, oldQuit;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        if (!onTerminal) {
            setpgid(0, 0);
            if (foreground) {
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(STDIN_FILENO, getpid());
                signal(SIGTTOU, SIG_DFL);
            }
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (callerIn >= 0) {
            dup2(callerIn, STDIN_FILENO);
            dup2(callerOut, STDOUT_FILENO);
        }
        if (errPipe[1] >= 0) dup2(errPipe[1], STDERR_FILENO);
        // The interactive shell talks to the local terminal even when the door's output
        // goes elsewhere.
        if (onTerminal && isatty(0))
            for (int fd : {1, 2})
                if (!isatty(fd)) dup2(0, fd);
        if (shared >= 0) {
            if (shared == kChildSharedFd)
                fcntl(shared, F_SETFD, 0);
            else
                dup2(shared, kChildSharedFd);
        }
        close_range(shared >= 0 ? kChildSharedFd + 1 : kChildSharedFd, ~0U, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid > 0 && !onTerminal) {
        setpgid(pid, pid);  // as the child does, whichever runs first
        if (foreground) tcsetpgrp(STDIN_FILENO, pid);
    }
    TelnetRelayChildStarted(relay);
    if (errPipe[1] >= 0) close(errPipe[1]);
    const int result = pid > 0 ? WaitForChild(pid, !onTerminal, errPipe[0], errors) : -1;
    if (pid < 0 && errPipe[0] >= 0) close(errPipe[0]);
    if (foreground) {
        // Taking the terminal back from the background: SIGTTOU would stop the door.
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    TelnetRelayFinish(relay);
    SerialDeviceRestore(lineIn, saved);
    if (ownDevice >= 0) SerialDeviceClose(ownDevice);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}

}  // namespace

std::vector<std::string> DosSearchFolders() {
    std::vector<std::string> folders;
    std::string program = ProgramFolder();
    std::string installed = TOLVANES_INSTALLED_DOS_DIR;
    if (!program.empty() && !installed.empty())
        folders.push_back(std::filesystem::path(program + "/" + installed).lexically_normal());
    if (!program.empty()) folders.push_back(program + "/dos");
    return folders;
}

std::string DosFolder() {
    for (const std::string& folder : DosSearchFolders())
        if (IsDirectory(folder)) return folder;
    return "";
}

int RunCommand(std::string_view command, int shared, const TransferLine* transfer,
               std::string* errors) {
    return RunChild({"/bin/sh", "-c", std::string(command)}, false, shared, transfer, errors);
}

int RunInteractiveShell() {
    const char* shell = std::getenv("SHELL");
    std::string program = shell && *shell == '/' ? shell : "/bin/sh";
    if (access(program.c_str(), X_OK) != 0) program = "/bin/sh";
    return RunChild({program, "-i"}, true);
}
