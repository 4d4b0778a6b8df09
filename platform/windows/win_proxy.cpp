#include "zorvik_platform/win_proxy.h"

#include "win_platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <regex>
#include <vector>

namespace zorvik::platform::winproxy {

namespace {

struct Run {
    bool started = false;
    DWORD exitCode = 1;
    std::string output;
};

// Runs "reg" with separate arguments: no shell, the output collected.
Run reg(const std::vector<std::string> &args)
{
    Run run;
    const std::wstring program = regExecutable();
    std::wstring line = win::quoteArgument(program);
    for (const std::string &arg : args)
        line += L" " + win::quoteArgument(win::toWide(arg));

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL created = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!created) {
        CloseHandle(readEnd);
        return run;
    }
    run.started = true;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        run.output.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

bool add(const char *name, const char *type, const char *data)
{
    const Run run = reg({"add", kKey, "/v", name, "/t", type, "/d", data, "/f"});
    return run.started && run.exitCode == 0;
}

// Tells WinINet that the settings changed; every failure is swallowed.
void notify()
{
    HMODULE wininet = LoadLibraryW(L"wininet.dll");
    if (!wininet)
        return;
    using SetOption = BOOL(WINAPI *)(void *, DWORD, void *, DWORD);
    auto set = reinterpret_cast<SetOption>(reinterpret_cast<void *>(GetProcAddress(wininet, "InternetSetOptionW")));
    if (set) {
        set(nullptr, 39, nullptr, 0); // INTERNET_OPTION_SETTINGS_CHANGED
        set(nullptr, 37, nullptr, 0); // INTERNET_OPTION_REFRESH
    }
    FreeLibrary(wininet);
}

const wchar_t *kSubKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

} // namespace

std::wstring regExecutable()
{
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return L"C:\\Windows\\System32\\reg.exe";
    return std::wstring(system, n) + L"\\reg.exe";
}

const proxy::Shape &shape()
{
    static const proxy::Shape shape{"ProxyEnable",
                                    "ProxyServer",
                                    "0",
                                    {{"ProxyEnable", "1"}, {"ProxyServer", kServer}, {"ProxyOverride", kOverride}}};
    return shape;
}

proxy::Values read()
{
    proxy::Values values;
    const auto enable = win::readDword(HKEY_CURRENT_USER, kSubKey, L"ProxyEnable");
    values["ProxyEnable"] = enable ? std::optional<std::string>(std::to_string(*enable)) : std::nullopt;
    for (const char *name : {"ProxyServer", "ProxyOverride"}) {
        const auto text = win::readString(HKEY_CURRENT_USER, kSubKey, win::toWide(name).c_str());
        values[name] = text ? std::optional<std::string>(win::toUtf8(*text)) : std::nullopt;
    }
    return values;
}

bool write(const proxy::Values &changes)
{
    bool ok = true;
    for (const auto &[name, value] : changes) {
        Run run;
        if (value)
            run = reg(
                {"add", kKey, "/v", name, "/t", name == "ProxyEnable" ? "REG_DWORD" : "REG_SZ", "/d", *value, "/f"});
        else
            run = reg({"delete", kKey, "/v", name, "/f"});
        // Deleting a value that is not there is no failure.
        ok = ok && run.started && (run.exitCode == 0 || (!value && !read()[name]));
    }
    return ok;
}

bool restore(const proxy::Values &user)
{
    const proxy::Values changes = proxy::restoreChanges(shape(), read(), user);
    const bool written = write(changes);
    if (!changes.empty())
        notify();
    return written && !proxy::isOurs(shape(), read());
}

bool httpReady(unsigned short port, int timeoutMs)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    bool ready = false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET) {
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(s, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (select(0, nullptr, &writable, &failed, &limit) > 0 && FD_ISSET(s, &writable)) {
            int error = 0;
            int size = sizeof(error);
            ready = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) == 0 && error == 0;
        }
        closesocket(s);
    }
    WSACleanup();
    return ready;
}

bool useHttp()
{
    if (!httpReady())
        return false;
    if (!add("ProxyServer", "REG_SZ", kServer) || !add("ProxyOverride", "REG_SZ", kOverride)
        || !add("ProxyEnable", "REG_DWORD", "1"))
        return false;
    notify();
    return true;
}

bool isOurLeftover(const std::string &output)
{
    static const std::regex enabled("ProxyEnable\\s+REG_DWORD\\s+0x1");
    return std::regex_search(output, enabled)
        && (output.find("socks=localhost:10807") != std::string::npos
            || output.find("127.0.0.1:10808") != std::string::npos);
}

void recover()
{
    const Run query = reg({"query", kKey});
    if (!query.started || !isOurLeftover(query.output))
        return;
    add("ProxyEnable", "REG_DWORD", "0");
    notify();
}

bool switchOff()
{
    const auto server = win::readString(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", L"ProxyServer");
    if (!server || (*server != L"127.0.0.1:10808" && server->find(L"socks=localhost:10807") == std::wstring::npos))
        return false;
    const bool done = add("ProxyEnable", "REG_DWORD", "0");
    notify();
    return done;
}

} // namespace zorvik::platform::winproxy
