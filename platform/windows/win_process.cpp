#include "zorvik_platform/process.h"

#include "win_platform.h"

#include <string>

namespace zorvik::platform {

namespace {
std::wstring commandLine(const std::string &program, const std::vector<std::string> &arguments)
{
    std::wstring line = win::quoteArgument(win::toWide(program));
    for (const std::string &a : arguments)
        line += L" " + win::quoteArgument(win::toWide(a));
    return line;
}
} // namespace

std::optional<long long> spawnWithInput(const std::string &program, const std::vector<std::string> &arguments,
                                        const std::string &workingDirectory, const std::string &input,
                                        const std::string &logPath)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return std::nullopt;
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE log = CreateFileW(win::toWide(logPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return std::nullopt;
    }
    std::wstring line = commandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = log;
    startup.hStdError = log;
    PROCESS_INFORMATION process{};
    const std::wstring dir = win::toWide(workingDirectory);
    const BOOL created =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP,
                       nullptr, dir.empty() ? nullptr : dir.c_str(), &startup, &process);
    CloseHandle(readEnd);
    CloseHandle(log);
    if (!created) {
        CloseHandle(writeEnd);
        return std::nullopt;
    }
    DWORD written = 0;
    size_t offset = 0;
    while (offset < input.size()
           && WriteFile(writeEnd, input.data() + offset, DWORD(input.size() - offset), &written, nullptr)
           && written > 0)
        offset += written;
    CloseHandle(writeEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (long long)process.dwProcessId;
}

namespace {
// One job for every tied child, its handle never closed by us: the system
// closes it when this process ends, however it ends, and the job's
// processes end with it.
HANDLE tiedJob()
{
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (!made)
            return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
            CloseHandle(made);
            return HANDLE(nullptr);
        }
        return made;
    }();
    return job;
}
} // namespace

std::optional<long long> spawnTied(const std::string &program, const std::vector<std::string> &arguments,
                                   const std::string &workingDirectory)
{
    HANDLE job = tiedJob();
    if (!job)
        return std::nullopt;
    std::wstring line = commandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const std::wstring dir = win::toWide(workingDirectory);
    // Suspended until it is in the job: not one instruction runs outside it.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &startup, &process))
        return std::nullopt;
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return std::nullopt;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (long long)process.dwProcessId;
}

bool processEnded(long long pid, int *exitCode)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return true;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    if (ended && exitCode)
        *exitCode = int(code);
    return ended;
}

bool processRunning(long long pid)
{
    return !processEnded(pid);
}

bool terminateProcess(long long pid)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool ok = TerminateProcess(process, 1) != 0;
    CloseHandle(process);
    return ok;
}

std::optional<std::string> processExecutable(long long pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return std::nullopt;
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    if (!ok)
        return std::nullopt;
    return win::toUtf8(std::wstring_view(path, size));
}

std::optional<unsigned long long> processStartTime(long long pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return std::nullopt;
    FILETIME created{}, exited{}, kernel{}, user{};
    const BOOL ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!ok)
        return std::nullopt;
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

bool sameProcess(long long pid, unsigned long long startTime)
{
    if (!processRunning(pid))
        return false;
    const auto now = processStartTime(pid);
    return now && *now == startTime;
}

namespace {
// Seconds since 1601 of the boot: the clock now less the time since boot
// (sleep included).
long long bootSeconds()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<long long>(ticks / 10000000ULL) - static_cast<long long>(GetTickCount64() / 1000ULL);
}
} // namespace

std::string bootIdentity()
{
    return std::to_string(bootSeconds());
}

bool sameBoot(const std::string &recorded)
{
    if (recorded.empty() || recorded.size() > 20 || recorded.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long then = std::stoll(recorded);
    const long long now = bootSeconds();
    return (then > now ? then - now : now - then) <= 60;
}

LockHolder lockFileHolder(const std::string &path)
{
    // Asking for the right to delete fails with a sharing violation while
    // the owner keeps the file open without delete sharing.
    HANDLE file = CreateFileW(win::toWide(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? LockHolder::Alive : LockHolder::Unknown;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileInformationByHandle(file, &info)
        && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    CloseHandle(file);
    return regular ? LockHolder::Nobody : LockHolder::Unknown;
}

} // namespace zorvik::platform
