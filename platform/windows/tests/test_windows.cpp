// Windows behaviour of the platform layer, run under Wine.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include "win_platform.h"
#include "zorvik_platform/platform.h"
#include "zorvik_platform/process.h"
#include "zorvik_platform/session_end.h"
#include "zorvik_platform/win_proxy.h"

#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace zorvik::platform;
using namespace zorvik::platform::win;

namespace {

// Runs a command line (reg.exe, ...) and returns its exit code.
DWORD run(std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

const wchar_t *kPersonalize = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

std::wstring markerPath()
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"zorvik_relaunch_marker.txt";
}

std::string versionString(const std::vector<unsigned char> &block, const wchar_t *name)
{
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    wchar_t *text = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&text), &chars))
        return "<missing>";
    return toUtf8(std::wstring_view(text, wcsnlen(text, chars)));
}

} // namespace

TEST_CASE("--no-elevate is found anywhere in the raw command line")
{
    struct Case {
        const wchar_t *line;
        bool expected;
    } cases[] = {
        {L"zorvik_vpn.exe --no-elevate", true},
        {L"\"C:\\Program Files\\Zorvik\\zorvik_vpn.exe\" --no-elevate", true},
        {L"zorvik_vpn.exe --foo--no-elevatebar", true},
        {L"zorvik_vpn.exe \"x --no-elevate y\"", true},
        {L"zorvik_vpn.exe", false},
        {L"zorvik_vpn.exe --no-elevat", false},
        {L"zorvik_vpn.exe --NO-ELEVATE", false},
        {L"", false},
    };
    for (const auto &c : cases) {
        CAPTURE(toUtf8(c.line));
        CHECK(hasNoElevateFlag(c.line) == c.expected);
    }
}

TEST_CASE("arguments are split, the program name dropped, and converted strictly to UTF-8")
{
    CHECK(splitArguments(L"zorvik_vpn.exe").empty());
    CHECK(splitArguments(L"\"C:\\a b\\zorvik_vpn.exe\" --no-elevate \"two words\"")
          == std::vector<std::string>{"--no-elevate", "two words"});
    // Persian text survives the conversion.
    CHECK(splitArguments(L"z.exe \x0633\x0644\x0627\x0645")
          == std::vector<std::string>{"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"});
    // An unpaired surrogate cannot be converted: that element becomes "".
    const wchar_t lone[] = {L'z', L'.', L'e', L'x', L'e', L' ', L'a', L' ', 0xD800, L'b', L' ', L'c', 0};
    CHECK(splitArguments(lone) == std::vector<std::string>{"a", "", "c"});
    // An empty quoted argument stays an empty string.
    CHECK(splitArguments(L"z.exe \"\" x") == std::vector<std::string>{"", "x"});
    CHECK(toUtf8(std::wstring(1, wchar_t(0xDC00))).empty());
}

TEST_CASE("the elevation query answers for the current process")
{
    CHECK(processIsElevated().has_value());
}

TEST_CASE("elevation decision: flag, elevated state and relaunch outcome")
{
    struct Case {
        const wchar_t *line;
        std::optional<bool> elevated;
        bool relaunchSucceeds;
        bool expectQuery;
        bool expectRelaunch;
        bool expectExit;
    } cases[] = {
        {L"z.exe --no-elevate", false, true, false, false, false},
        {L"z.exe --x--no-elevate", std::nullopt, true, false, false, false},
        {L"z.exe", true, true, true, false, false},
        {L"z.exe", false, true, true, true, true},
        {L"z.exe", false, false, true, true, false},      // consent declined
        {L"z.exe", std::nullopt, true, true, true, true}, // token unreadable
        {L"z.exe", std::nullopt, false, true, true, false},
    };
    for (const auto &c : cases) {
        CAPTURE(toUtf8(c.line));
        bool queried = false, relaunched = false;
        const bool exit = relaunchDecision(
            c.line,
            [&] {
                queried = true;
                return c.elevated;
            },
            [&] {
                relaunched = true;
                return c.relaunchSucceeds;
            });
        CHECK(queried == c.expectQuery);
        CHECK(relaunched == c.expectRelaunch);
        CHECK(exit == c.expectExit);
    }
}

TEST_CASE("the runas relaunch starts the own executable with --no-elevate only")
{
    const std::wstring marker = markerPath();
    DeleteFileW(marker.c_str());
    REQUIRE(shellRelaunchElevated());
    std::string seen;
    for (int i = 0; i < 200 && seen.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in{std::filesystem::path(marker)};
        std::getline(in, seen);
    }
    DeleteFileW(marker.c_str());
    REQUIRE(!seen.empty());
    CHECK(seen == "--no-elevate");
}

TEST_CASE("title bar theme follows AppsUseLightTheme")
{
    REQUIRE(run(std::wstring(L"reg.exe add ") + kPersonalize + L" /v AppsUseLightTheme /t REG_DWORD /d 0 /f") == 0);
    CHECK(appsUseLightTheme() == false);
    CHECK(darkTitleBarFor(readDword(HKEY_CURRENT_USER,
                                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                    L"AppsUseLightTheme"))
          == true);

    REQUIRE(run(std::wstring(L"reg.exe add ") + kPersonalize + L" /v AppsUseLightTheme /t REG_DWORD /d 1 /f") == 0);
    CHECK(appsUseLightTheme() == true);
    CHECK(darkTitleBarFor(1) == false);

    REQUIRE(run(std::wstring(L"reg.exe delete ") + kPersonalize + L" /v AppsUseLightTheme /f") == 0);
    CHECK(appsUseLightTheme() == std::nullopt);
    CHECK(darkTitleBarFor(std::nullopt) == std::nullopt);

    // Missing value: the window attribute is left alone.
    HWND window =
        CreateWindowExW(0, L"STATIC", L"t", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(window != nullptr);
    CHECK(applyTitleBarTheme(window) == false);
    DestroyWindow(window);
}

TEST_CASE("window placement scales by dpi / 96, truncated toward zero")
{
    struct Case {
        unsigned dpi;
        Rect expected;
    } cases[] = {
        {96, {80, 40, 460, 860}},    {120, {100, 50, 575, 1075}},
        {144, {120, 60, 690, 1290}}, {168, {140, 70, 805, 1505}},
        {192, {160, 80, 920, 1720}}, {97, {80, 40, 464, 868}}, // 80.83, 40.41, 464.79, 868.95
    };
    for (const auto &c : cases) {
        CAPTURE(c.dpi);
        CHECK(scaleToDpi(80, 40, 460, 860, c.dpi) == c.expected);
    }
    CHECK(dpiNearPoint(80, 40) >= 96);
}

TEST_CASE("the version resource compiled by windres reads back")
{
    CHECK(productVersion() == std::string("1.0.20+21"));

    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    REQUIRE(size > 0);
    std::vector<unsigned char> block(size);
    REQUIRE(GetFileVersionInfoW(path, 0, size, block.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    REQUIRE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    CHECK(HIWORD(fixed->dwFileVersionMS) == 1);
    CHECK(LOWORD(fixed->dwFileVersionMS) == 0);
    CHECK(HIWORD(fixed->dwFileVersionLS) == 20);
    CHECK(LOWORD(fixed->dwFileVersionLS) == 21);
    CHECK(versionString(block, L"FileVersion") == "1.0.20+21");
    CHECK(versionString(block, L"ProductName") == "Zorvik VPN");
    CHECK(versionString(block, L"FileDescription") == "Zorvik VPN");
    CHECK(versionString(block, L"CompanyName") == "Zorvik");
    CHECK(versionString(block, L"InternalName") == "zorvik_vpn");
    CHECK(versionString(block, L"OriginalFilename") == "zorvik_vpn.exe");

    // Icon group 101 with its seven images.
    HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    REQUIRE(group != nullptr);
    const auto *header = static_cast<const WORD *>(LockResource(LoadResource(nullptr, group)));
    REQUIRE(header != nullptr);
    CHECK(header[2] == 7); // idCount

    // The manifest asks for asInvoker and PerMonitorV2.
    HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    REQUIRE(manifest != nullptr);
    const char *text = static_cast<const char *>(LockResource(LoadResource(nullptr, manifest)));
    const std::string xml(text, SizeofResource(nullptr, manifest));
    CHECK(xml.find("level=\"asInvoker\"") != std::string::npos);
    CHECK(xml.find("PerMonitorV2") != std::string::npos);
    CHECK(xml.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
}

TEST_CASE("device information: computer name and the SQMClient machine id")
{
    CHECK(computerName().has_value());
    const wchar_t *key = L"HKLM\\SOFTWARE\\Microsoft\\SQMClient";
    REQUIRE(run(std::wstring(L"reg.exe add ") + key
                + L" /v MachineId /t REG_SZ /d {6F1A2B3C-aaaa-4BCD-9e0f-0123456789AB} /f")
            == 0);
    CHECK(machineId() == std::string("{6F1A2B3C-aaaa-4BCD-9e0f-0123456789AB}"));
    REQUIRE(run(std::wstring(L"reg.exe delete ") + key + L" /v MachineId /f") == 0);
    CHECK(machineId() == std::nullopt);
}

namespace {

const wchar_t *kInternet = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const wchar_t *kInternetSub = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

void setProxy(std::optional<DWORD> enable, std::optional<std::wstring> server)
{
    if (enable)
        REQUIRE(run(std::wstring(L"reg.exe add \"") + kInternet + L"\" /v ProxyEnable /t REG_DWORD /d "
                    + std::to_wstring(*enable) + L" /f")
                == 0);
    if (server)
        REQUIRE(
            run(std::wstring(L"reg.exe add \"") + kInternet + L"\" /v ProxyServer /t REG_SZ /d \"" + *server + L"\" /f")
            == 0);
}

std::optional<DWORD> proxyEnable()
{
    return readDword(HKEY_CURRENT_USER, kInternetSub, L"ProxyEnable");
}

std::optional<std::wstring> proxyValue(const wchar_t *name)
{
    return readString(HKEY_CURRENT_USER, kInternetSub, name);
}

// The core's HTTP port belongs to the whole machine: a core that another
// test stopped may still be ending when these tests begin. True once
// nothing listens there (at most 30 s).
bool nothingListensOn(unsigned short port)
{
    for (int i = 0; i < 300; ++i) {
        if (!winproxy::httpReady(port, 100))
            return true;
        Sleep(100);
    }
    return false;
}

// A listener on the core's HTTP port for the duration of a test; the port
// is waited for (at most 30 s) while something else still holds it.
struct Listener {
    SOCKET s = INVALID_SOCKET;
    explicit Listener(unsigned short port)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < 300 && s == INVALID_SOCKET; ++i) {
            s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(s, 4) != 0) {
                closesocket(s);
                s = INVALID_SOCKET;
                Sleep(100);
            }
        }
    }
    ~Listener()
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
        WSACleanup();
    }
};

} // namespace

TEST_CASE("system proxy: recover leaves a user's own proxy alone")
{
    setProxy(1, std::wstring(L"proxy.corp.example:3128"));
    winproxy::recover();
    CHECK(proxyEnable() == 1u);
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"proxy.corp.example:3128"));
    CHECK(!winproxy::switchOff());
    CHECK(proxyEnable() == 1u);
}

TEST_CASE("system proxy: recover does nothing while our setting is off")
{
    setProxy(0, std::wstring(L"127.0.0.1:10808"));
    winproxy::recover();
    CHECK(proxyEnable() == 0u);
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"127.0.0.1:10808"));
}

TEST_CASE("system proxy: recover switches off our leftover and keeps the rest")
{
    setProxy(1, std::wstring(L"127.0.0.1:10808"));
    REQUIRE(run(std::wstring(L"reg.exe add \"") + kInternet + L"\" /v ProxyOverride /t REG_SZ /d \"left;as;is\" /f")
            == 0);
    winproxy::recover();
    CHECK(proxyEnable() == 0u);
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"127.0.0.1:10808"));
    CHECK(proxyValue(L"ProxyOverride") == std::wstring(L"left;as;is"));

    // The per-protocol form that points at the SOCKS port counts as ours too.
    setProxy(1, std::wstring(L"socks=localhost:10807"));
    winproxy::recover();
    CHECK(proxyEnable() == 0u);
}

TEST_CASE("system proxy: leftover recognition")
{
    CHECK(
        winproxy::isOurLeftover("    ProxyEnable    REG_DWORD    0x1\r\n    ProxyServer    REG_SZ    127.0.0.1:10808"));
    CHECK(!winproxy::isOurLeftover(
        "    ProxyEnable    REG_DWORD    0x0\r\n    ProxyServer    REG_SZ    127.0.0.1:10808"));
    CHECK(!winproxy::isOurLeftover("    proxyenable    REG_DWORD    0x1\r\n    127.0.0.1:10808"));
    CHECK(!winproxy::isOurLeftover("    ProxyEnable    REG_DWORD    0x1\r\n    ProxyServer    REG_SZ    other:1"));
}

TEST_CASE("system proxy: useHttp needs the core's port, then writes the three values")
{
    setProxy(0, std::wstring(L"before:1"));
    REQUIRE_MESSAGE(nothingListensOn(10808), "another program listens on 127.0.0.1:10808");
    const auto start = GetTickCount64();
    CHECK(!winproxy::useHttp()); // nothing listens on 10808
    CHECK(GetTickCount64() - start < 3500);
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"before:1"));
    CHECK(proxyEnable() == 0u);

    Listener core(10808);
    REQUIRE(core.s != INVALID_SOCKET);
    CHECK(winproxy::httpReady());
    CHECK(winproxy::useHttp());
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"127.0.0.1:10808"));
    CHECK(proxyValue(L"ProxyOverride") == toWide(winproxy::kOverride));
    CHECK(proxyEnable() == 1u);

    // The switch-off after a connection: only ours is switched off.
    CHECK(winproxy::switchOff());
    CHECK(proxyEnable() == 0u);
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"127.0.0.1:10808"));
}

namespace {
void deleteProxyValue(const wchar_t *name)
{
    run(std::wstring(L"reg.exe delete \"") + kInternet + L"\" /v " + name + L" /f");
}
} // namespace

TEST_CASE("system proxy: reg is run from the system folder, never looked up")
{
    const std::wstring reg = winproxy::regExecutable();
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    CHECK(reg == std::wstring(system) + L"\\reg.exe");
    CHECK(GetFileAttributesW(reg.c_str()) != INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("system proxy: the user's own proxy comes back after our connection")
{
    setProxy(1, std::wstring(L"proxy.corp.example:3128"));
    REQUIRE(run(std::wstring(L"reg.exe add \"") + kInternet + L"\" /v ProxyOverride /t REG_SZ /d \"*.corp;<local>\" /f")
            == 0);
    const proxy::Values user = proxy::userValues(winproxy::shape(), winproxy::read());
    CHECK(user.at("ProxyEnable") == std::optional<std::string>("1"));
    CHECK(user.at("ProxyServer") == std::optional<std::string>("proxy.corp.example:3128"));

    Listener core(10808);
    REQUIRE(core.s != INVALID_SOCKET);
    REQUIRE(winproxy::useHttp());
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"127.0.0.1:10808"));
    CHECK(winproxy::restore(user));
    CHECK(proxyEnable() == 1u);
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"proxy.corp.example:3128"));
    CHECK(proxyValue(L"ProxyOverride") == std::wstring(L"*.corp;<local>"));
}

TEST_CASE("system proxy: values the user had not set are removed again, a value changed meanwhile stays")
{
    deleteProxyValue(L"ProxyServer");
    deleteProxyValue(L"ProxyOverride");
    setProxy(0, std::nullopt);
    const proxy::Values user = proxy::userValues(winproxy::shape(), winproxy::read());
    CHECK(!user.at("ProxyServer").has_value());

    Listener core(10808);
    REQUIRE(core.s != INVALID_SOCKET);
    REQUIRE(winproxy::useHttp());
    // While connected the user sets a bypass list of their own.
    REQUIRE(run(std::wstring(L"reg.exe add \"") + kInternet + L"\" /v ProxyOverride /t REG_SZ /d \"mine\" /f") == 0);
    CHECK(winproxy::restore(user));
    CHECK(proxyEnable() == 0u);
    CHECK(!proxyValue(L"ProxyServer").has_value());
    CHECK(proxyValue(L"ProxyOverride") == std::wstring(L"mine"));
}

TEST_CASE("system proxy: a server the user chose while connected keeps the proxy on")
{
    setProxy(0, std::wstring(L"old:1"));
    const proxy::Values user = proxy::userValues(winproxy::shape(), winproxy::read());
    Listener core(10808);
    REQUIRE(core.s != INVALID_SOCKET);
    REQUIRE(winproxy::useHttp());
    setProxy(std::nullopt, std::wstring(L"theirs:8080"));
    CHECK(winproxy::restore(user));
    CHECK(proxyEnable() == 1u);
    CHECK(proxyValue(L"ProxyServer") == std::wstring(L"theirs:8080"));
    CHECK(proxyValue(L"ProxyOverride") == std::wstring(L"mine"));
}

TEST_CASE("child process: a process is named by its id and start time")
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::string log = toUtf8(std::wstring(dir) + L"zorvik_identity.log");
    const auto sleeper = spawnWithInput(toUtf8(self), {"--sleep"}, "", "", log);
    REQUIRE(sleeper.has_value());
    const auto started = processStartTime(*sleeper);
    REQUIRE(started.has_value());
    CHECK(sameProcess(*sleeper, *started));
    // Another process under a reused id started after the recorded one.
    CHECK(!sameProcess(*sleeper, *started - 1));
    CHECK(!sameProcess(*sleeper, *started + 1));
    CHECK(terminateProcess(*sleeper));
    for (int i = 0; i < 200 && processRunning(*sleeper); ++i)
        Sleep(25);
    CHECK(!sameProcess(*sleeper, *started));
    DeleteFileW(toWide(log).c_str());
}

TEST_CASE("child process: input through a pipe, output to a log file, ended by id")
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::string log = toUtf8(std::wstring(dir) + L"zorvik_child.log");

    // A child that copies its input to its output and ends.
    const auto echo = spawnWithInput(toUtf8(self), {"--echo-input"}, "", "{\"config\": 1}\n", log);
    REQUIRE(echo.has_value());
    int code = -1;
    for (int i = 0; i < 200 && !processEnded(*echo, &code); ++i)
        Sleep(25);
    CHECK(code == 0);
    std::ifstream in{std::filesystem::path(toWide(log))};
    std::string line;
    std::getline(in, line);
    CHECK(line == "{\"config\": 1}");
    in.close();

    // A child that keeps running until it is ended by its id.
    const std::string sleeperLog = log + ".2";
    const auto sleeper = spawnWithInput(toUtf8(self), {"--sleep"}, "", "", sleeperLog);
    REQUIRE(sleeper.has_value());
    CHECK(processRunning(*sleeper));
    const auto exe = processExecutable(*sleeper);
    REQUIRE(exe.has_value());
    CHECK(exe->find("platform_tests.exe") != std::string::npos);
    CHECK(terminateProcess(*sleeper));
    for (int i = 0; i < 200 && processRunning(*sleeper); ++i)
        Sleep(25);
    CHECK(!processRunning(*sleeper));
    CHECK(!spawnWithInput("C:\\nowhere\\missing.exe", {}, "", "", log).has_value());
    DeleteFileW(toWide(log).c_str());
    DeleteFileW(toWide(sleeperLog).c_str());
}

TEST_CASE("child process: the boot is named by its moment, within a minute")
{
    const std::string boot = bootIdentity();
    REQUIRE(!boot.empty());
    CHECK(sameBoot(boot));
    CHECK(sameBoot(std::to_string(std::stoll(boot) + 30)));
    CHECK(!sameBoot(std::to_string(std::stoll(boot) - 3600))); // an earlier boot
    CHECK(!sameBoot(""));
    CHECK(!sameBoot("5f1c0a4e-0000-4000-8000-000000000000"));
}

TEST_CASE("child process: a tied child ends with its parent, however the parent ends")
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::string log = toUtf8(std::wstring(dir) + L"zorvik_tied.log");
    // A parent that starts a tied sleeper and an untied one, says their
    // ids, and sleeps until it is ended from outside.
    const auto parent = spawnWithInput(toUtf8(self), {"--tie-children"}, "", "", log);
    REQUIRE(parent.has_value());
    long long tied = 0, untied = 0;
    for (int i = 0; i < 400 && (tied == 0 || untied == 0); ++i) {
        Sleep(25);
        std::ifstream in{std::filesystem::path(toWide(log))};
        in >> tied >> untied;
    }
    REQUIRE(tied > 0);
    REQUIRE(untied > 0);
    CHECK(processRunning(tied));
    CHECK(processRunning(untied));
    CHECK(terminateProcess(*parent)); // as a crash or a kill ends it
    for (int i = 0; i < 200 && processRunning(tied); ++i)
        Sleep(25);
    CHECK(!processRunning(tied));
    CHECK(processRunning(untied)); // the tunnel core's kind outlives it
    terminateProcess(untied);
    for (int i = 0; i < 200 && processRunning(untied); ++i)
        Sleep(25);
    CHECK(!spawnTied("C:\\nowhere\\missing.exe", {}, "").has_value());
    DeleteFileW(toWide(log).c_str());
}

TEST_CASE("lock file: held while its owner keeps it open, nobody's once closed, whatever it holds")
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"zorvik_instance.lock";
    DeleteFileW(path.c_str());
    CHECK(lockFileHolder(toUtf8(path)) == LockHolder::Unknown); // no such file

    // As Qt's lock file keeps it: read and write, shared for reading only.
    HANDLE owner = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(owner != INVALID_HANDLE_VALUE);
    CHECK(lockFileHolder(toUtf8(path)) == LockHolder::Alive);
    CloseHandle(owner);
    // Left empty, as a power cut leaves it.
    CHECK(lockFileHolder(toUtf8(path)) == LockHolder::Nobody);
    CHECK(DeleteFileW(path.c_str()));

    // A folder in its place is not a lock anyone holds, nor one to remove.
    REQUIRE(CreateDirectoryW(path.c_str(), nullptr));
    CHECK(lockFileHolder(toUtf8(path)) == LockHolder::Unknown);
    RemoveDirectoryW(path.c_str());
}

namespace {
SessionEndHandler *sessionHandler = nullptr;

LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::intptr_t result = 0;
    if (sessionHandler && sessionHandler->handle(window, message, wParam, &result))
        return result;
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

TEST_CASE("session end: the messages a top-level window gets at log off and shut down")
{
    CHECK(sessionEndOf(WM_QUERYENDSESSION, 0) == SessionEnd::Asked);
    CHECK(sessionEndOf(WM_ENDSESSION, TRUE) == SessionEnd::Ending);
    CHECK(sessionEndOf(WM_ENDSESSION, FALSE) == SessionEnd::CalledOff);
    CHECK(sessionEndOf(WM_CLOSE, 0) == SessionEnd::None);
    CHECK(sessionEndOf(WM_QUIT, 1) == SessionEnd::None);
}

TEST_CASE("session end: a real window agrees, cleans up once before answering, and lets a called-off end go")
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = sessionWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZorvikSessionTest";
    REQUIRE(RegisterClassW(&windowClass) != 0);
    HWND window = CreateWindowExW(0, L"ZorvikSessionTest", L"t", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    REQUIRE(window != nullptr);

    int cleanUps = 0;
    SessionEndHandler handler("در حال قطع اتصال", [&] { ++cleanUps; });
    sessionHandler = &handler;

    // Asked: yes, and nothing torn down yet.
    CHECK(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) == TRUE);
    CHECK(cleanUps == 0);
    // Another program said no: the end is called off, still nothing torn down.
    CHECK(SendMessageW(window, WM_ENDSESSION, FALSE, 0) == 0);
    CHECK(cleanUps == 0);
    CHECK_FALSE(handler.held());

    // Asked again, then ending: the clean-up has run by the time the answer
    // comes back (the system may end the process right after it).
    CHECK(SendMessageW(window, WM_QUERYENDSESSION, 0, 0) == TRUE);
    CHECK(SendMessageW(window, WM_ENDSESSION, TRUE, 0) == 0);
    CHECK(cleanUps == 1);
    CHECK(handler.cleanedUp());
    CHECK_FALSE(handler.held());
    // Told twice (some shells do): cleaned up only once.
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    CHECK(cleanUps == 1);
    // Other messages go to the default handling.
    CHECK(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0) == 1);

    sessionHandler = nullptr;
    DestroyWindow(window);
    UnregisterClassW(L"ZorvikSessionTest", windowClass.hInstance);
}

TEST_CASE("session end: the hold needs a window and a reason")
{
    CHECK_FALSE(holdSessionEnd(nullptr, "x"));
    HWND window =
        CreateWindowExW(0, L"STATIC", L"t", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(window != nullptr);
    CHECK_FALSE(holdSessionEnd(window, ""));
    // Whether this system shows reasons is its own affair; the call must be
    // safe either way, and a release without a hold is harmless.
    const bool held = holdSessionEnd(window, "در حال قطع اتصال");
    MESSAGE("ShutdownBlockReasonCreate took the reason: " << held);
    releaseSessionEnd(window);
    releaseSessionEnd(window);
    DestroyWindow(window);
}

int wmain(int argc, wchar_t **argv)
{
    if (argc >= 2 && std::wstring_view(argv[1]) == L"--echo-input") {
        char buffer[4096];
        DWORD got = 0;
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD written = 0;
        while (ReadFile(input, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            WriteFile(output, buffer, got, &written, nullptr);
        return 0;
    }
    if (argc >= 2 && std::wstring_view(argv[1]) == L"--tie-children") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        const auto tied = zorvik::platform::spawnTied(toUtf8(self), {"--sleep"}, "");
        const auto untied = zorvik::platform::spawnWithInput(toUtf8(self), {"--sleep"}, "", "",
                                                             toUtf8(std::wstring(dir) + L"zorvik_untied.log"));
        printf("%lld %lld\n", tied.value_or(-1), untied.value_or(-1));
        fflush(stdout);
        Sleep(60000);
        return 0;
    }
    if (argc >= 2 && std::wstring_view(argv[1]) == L"--sleep") {
        Sleep(60000);
        return 0;
    }
    // The relaunched copy of the elevation test reports its arguments and ends.
    if (argc >= 2 && std::wstring_view(argv[1]) == L"--no-elevate") {
        std::ofstream out{std::filesystem::path(markerPath())};
        std::string line;
        for (int i = 1; i < argc; ++i) {
            if (i > 1)
                line += ' ';
            line += toUtf8(argv[i]);
        }
        out << line << "\n";
        return 0;
    }
    doctest::Context context;
    std::vector<std::string> utf8;
    for (int i = 0; i < argc; ++i)
        utf8.push_back(toUtf8(argv[i]));
    std::vector<const char *> pointers;
    for (auto &s : utf8)
        pointers.push_back(s.c_str());
    context.applyCommandLine(static_cast<int>(pointers.size()), pointers.data());
    return context.run();
}
