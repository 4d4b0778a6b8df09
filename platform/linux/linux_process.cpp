#include "zorvik_platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zorvik::platform {

std::optional<long long> spawnWithInput(const std::string &program, const std::vector<std::string> &arguments,
                                        const std::string &workingDirectory, const std::string &input,
                                        const std::string &logPath)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return std::nullopt;
    }
    fchmod(log, 0600); // an existing file keeps its mode otherwise

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    // posix_spawn rather than fork: it does not copy this process's page
    // tables (some 15 ms for a client of 200 MB), and it reports a failed
    // exec itself. The child gets its own session (no terminal signal of
    // ours reaches it) and the default SIGPIPE.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    close(log);
    if (error != 0) {
        close(pipeFds[1]);
        return std::nullopt;
    }
    // The input, then end of file. A child that stops reading must not
    // take this process down with SIGPIPE.
    const auto previous = signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(pipeFds[1], input.data() + written, input.size() - written);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        written += size_t(n);
    }
    close(pipeFds[1]);
    signal(SIGPIPE, previous);
    return pid;
}

std::optional<long long> spawnTied(const std::string &program, const std::vector<std::string> &arguments,
                                   const std::string &workingDirectory)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The exec's failure comes back through a pipe that the exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    const int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    // fork rather than posix_spawn: the parent-death signal must be set in
    // the child itself. Only async-signal-safe calls until the exec.
    const pid_t pid = fork();
    if (pid == 0) {
        int error = 0;
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            error = errno;
        else if (getppid() != parent)
            _exit(127); // the parent is gone already
        if (!error && setsid() < 0)
            error = errno;
        if (!error) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);
            if (empty >= 0)
                dup2(empty, 0);
            if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
                error = errno;
        }
        if (!error) {
            execvp(program.c_str(), argv.data());
            error = errno;
        }
        const ssize_t ignored = write(report[1], &error, sizeof(error));
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (empty >= 0)
        close(empty);
    if (pid < 0) {
        close(report[0]);
        return std::nullopt;
    }
    int error = 0;
    ssize_t n;
    do
        n = read(report[0], &error, sizeof(error));
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return pid;
}

bool processEnded(long long pid, int *exitCode)
{
    int status = 0;
    const pid_t r = waitpid(pid_t(pid), &status, WNOHANG);
    if (r == pid_t(pid)) {
        if (exitCode)
            *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return true;
    }
    if (r == 0)
        return false;
    // Not our child (adopted after a restart): alive while kill(0) works.
    return !processRunning(pid);
}

bool processRunning(long long pid)
{
    if (pid <= 0 || kill(pid_t(pid), 0) != 0)
        return false;
    char path[64];
    snprintf(path, sizeof(path), "/proc/%lld/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[512] = {};
        const ssize_t n = read(fd, text, sizeof(text) - 1);
        close(fd);
        if (n > 0) {
            const char *close = strrchr(text, ')');
            if (close && close[1] == ' ' && close[2] == 'Z')
                return false; // a zombie has ended
        }
    }
    return true;
}

bool terminateProcess(long long pid)
{
    if (pid <= 0)
        return false;
    const bool sent = kill(pid_t(pid), SIGKILL) == 0;
    // A child of ours is reaped once it has died (a moment after the
    // signal), so that no zombie stays behind; another process is not ours
    // to wait for.
    for (int i = 0; sent && i < 200; ++i) {
        const pid_t r = waitpid(pid_t(pid), nullptr, WNOHANG);
        if (r != 0)
            break; // reaped, or not our child
        usleep(5000);
    }
    return sent;
}

std::optional<std::string> processExecutable(long long pid)
{
    char link[64];
    snprintf(link, sizeof(link), "/proc/%lld/exe", pid);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof(target) - 1);
    if (n <= 0)
        return std::nullopt;
    target[n] = '\0';
    std::string out(target);
    const std::string deleted = " (deleted)";
    if (out.size() > deleted.size() && out.compare(out.size() - deleted.size(), deleted.size(), deleted) == 0)
        out.resize(out.size() - deleted.size());
    return out;
}

std::optional<unsigned long long> processStartTime(long long pid)
{
    if (pid <= 0)
        return std::nullopt;
    char path[64];
    snprintf(path, sizeof(path), "/proc/%lld/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[1024] = {};
    const ssize_t n = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (n <= 0)
        return std::nullopt;
    // The name in parentheses may hold spaces: fields are counted after it.
    const char *at = strrchr(text, ')');
    if (!at)
        return std::nullopt;
    ++at;
    // Field 3 (state) follows the name; the start time is field 22.
    for (int field = 3; field < 22; ++field) {
        at = strchr(at + 1, ' ');
        if (!at)
            return std::nullopt;
    }
    char *end = nullptr;
    const unsigned long long ticks = strtoull(at + 1, &end, 10);
    if (end == at + 1)
        return std::nullopt;
    return ticks;
}

bool sameProcess(long long pid, unsigned long long startTime)
{
    if (!processRunning(pid))
        return false;
    const auto now = processStartTime(pid);
    return now && *now == startTime;
}

std::string bootIdentity()
{
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof(text) - 1);
    close(fd);
    std::string id(text, n > 0 ? size_t(n) : 0);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

bool sameBoot(const std::string &recorded)
{
    const std::string now = bootIdentity();
    return !now.empty() && recorded == now;
}

LockHolder lockFileHolder(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return LockHolder::Unknown;
    LockHolder holder = LockHolder::Unknown;
    struct stat info { };
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A lock of another open file conflicts even within one process.
        if (flock(fd, LOCK_SH | LOCK_NB) == 0)
            holder = LockHolder::Nobody;
        else if (errno == EWOULDBLOCK)
            holder = LockHolder::Alive;
    }
    close(fd); // lets go of the shared lock too
    return holder;
}

} // namespace zorvik::platform
