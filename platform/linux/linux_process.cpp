#include "zorvik_platform/process.h"

#include <fcntl.h>
#include <signal.h>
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
    // A failed exec reports through this pipe.
    int errorFds[2];
    if (pipe2(errorFds, O_CLOEXEC) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        close(log);
        return std::nullopt;
    }

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Its own session: no terminal signal of ours reaches it.
        setsid();
        signal(SIGPIPE, SIG_DFL);
        dup2(pipeFds[0], 0);
        dup2(log, 1);
        dup2(log, 2);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        execvp(program.c_str(), argv.data());
        const int error = errno;
        (void)!write(errorFds[1], &error, sizeof(error));
        _exit(127);
    }
    close(pipeFds[0]);
    close(log);
    close(errorFds[1]);
    if (pid < 0) {
        close(pipeFds[1]);
        close(errorFds[0]);
        return std::nullopt;
    }
    int execError = 0;
    const ssize_t got = read(errorFds[0], &execError, sizeof(execError));
    close(errorFds[0]);
    if (got > 0) {
        close(pipeFds[1]);
        waitpid(pid, nullptr, 0);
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
    waitpid(pid_t(pid), nullptr, WNOHANG);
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

} // namespace zorvik::platform
