// Child programs. The door's SIGINT and SIGQUIT are ignored while a child runs (as system()
// does), so that Ctrl-C at the local terminal reaches only the child. The child gets a copy of
// the environment with PATH = working directory : dos/ : PATH (the system's default path when
// PATH is unset or empty), and no descriptor above 2 but the one a command is handed as 3; a
// command gets an inherited caller's line as its standard input and output. The dos/ folder is the
// first that exists of: the installed one (a path relative to the binary's folder, fixed when the
// build was configured, so that a relocated installation still finds it) and dos/ beside the
// binary (in the build tree a link to the source tree's).
#include "platform/run_command.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/line/serial_inherited.h"
#include "platform/line/telnet_relay.h"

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

// Forks, execs argv with the child environment and waits; everything is built before fork.
// onTerminal: standard output and error go to the terminal of standard input. Otherwise a
// caller's line the board handed over as a descriptor becomes the child's standard input and
// output.
int RunChild(const std::vector<std::string>& args, bool onTerminal, int shared = -1) {
    int callerIn = -1, callerOut = -1;
    bool telnet = false;
    if (onTerminal || !ChildCallerLine(callerIn, callerOut, telnet)) callerIn = callerOut = -1;
    TelnetRelay relay;
    if (callerIn >= 0 && telnet) {
        // The child speaks through the relay, which keeps the connection telnet.
        if (!TelnetRelayStart(callerIn, callerOut, relay)) return -1;
        callerIn = callerOut = relay.childEnd;
    }
    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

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
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (callerIn >= 0) {
            dup2(callerIn, STDIN_FILENO);
            dup2(callerOut, STDOUT_FILENO);
        }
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
    TelnetRelayChildStarted(relay);
    int result = -1;
    if (pid > 0) {
        int status = 0;
        pid_t done;
        do {
            done = waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        if (done == pid) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    TelnetRelayFinish(relay);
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

int RunCommand(std::string_view command, int shared) {
    return RunChild({"/bin/sh", "-c", std::string(command)}, false, shared);
}

int RunInteractiveShell() {
    const char* shell = std::getenv("SHELL");
    std::string program = shell && *shell == '/' ? shell : "/bin/sh";
    if (access(program.c_str(), X_OK) != 0) program = "/bin/sh";
    return RunChild({program, "-i"}, true);
}
