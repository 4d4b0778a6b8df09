#include "win_platform.h"

#include "zorvik_platform/platform.h"

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <io.h>
#include <malloc.h>

#include <cstdio>
#include <iostream>

namespace zorvik::platform::win {

namespace {
constexpr const wchar_t *kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr DWORD kUseImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD kCloak = 13;                // DWMWA_CLOAK
} // namespace

bool hasNoElevateFlag(std::wstring_view rawCommandLine)
{
    return rawCommandLine.find(L"--no-elevate") != std::wstring_view::npos;
}

std::string toUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size,
                            nullptr, nullptr)
        != size)
        return {};
    return out;
}

std::wstring toWide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::wstring quoteArgument(const std::wstring &arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::vector<std::string> splitArguments(const wchar_t *rawCommandLine)
{
    std::vector<std::string> out;
    int count = 0;
    LPWSTR *argv = CommandLineToArgvW(rawCommandLine, &count);
    if (!argv)
        return out;
    for (int i = 1; i < count; ++i)
        out.push_back(toUtf8(argv[i]));
    LocalFree(argv);
    return out;
}

std::optional<bool> processIsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::nullopt;
    TOKEN_ELEVATION elevation{};
    DWORD size = sizeof(elevation);
    const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
    CloseHandle(token);
    if (!ok)
        return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

bool shellRelaunchElevated()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = 0;
    info.hwnd = nullptr;
    info.lpVerb = L"runas";
    info.lpFile = path;
    info.lpParameters = L"--no-elevate";
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

bool relaunchDecision(std::wstring_view rawCommandLine, const std::function<std::optional<bool>()> &isElevated,
                      const std::function<bool()> &relaunch)
{
    if (hasNoElevateFlag(rawCommandLine))
        return false;
    if (isElevated().value_or(false))
        return false;
    return relaunch();
}

std::optional<DWORD> readDword(HKEY root, const wchar_t *subKey, const wchar_t *value)
{
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegGetValueW(root, subKey, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

std::optional<std::wstring> readString(HKEY root, const wchar_t *subKey, const wchar_t *value)
{
    DWORD size = 0;
    if (RegGetValueW(root, subKey, value, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegGetValueW(root, subKey, value, RRF_RT_REG_SZ, nullptr, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(wcsnlen(data.c_str(), data.size()));
    return data;
}

std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

std::optional<std::string> moduleProductVersion(HMODULE module)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return std::nullopt;

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation *translations = nullptr;
    UINT translationBytes = 0;
    std::vector<std::wstring> queries;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                       &translationBytes)) {
        for (UINT i = 0; i < translationBytes / sizeof(Translation); ++i) {
            wchar_t query[64];
            swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[i].language,
                     translations[i].codePage);
            queries.emplace_back(query);
        }
    }
    queries.emplace_back(L"\\StringFileInfo\\040904b0\\ProductVersion");
    for (const auto &query : queries) {
        wchar_t *text = nullptr;
        UINT chars = 0;
        if (VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&text), &chars) && text
            && chars > 0) {
            const std::string version = toUtf8(std::wstring_view(text, wcsnlen(text, chars)));
            if (!version.empty())
                return version;
        }
    }
    return std::nullopt;
}

} // namespace zorvik::platform::win

namespace zorvik::platform {

using namespace win;

bool attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return true;
    if (!IsDebuggerPresent() || !AllocConsole())
        return false;
    FILE *stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    return true;
}

bool relaunchElevatedIfNeeded()
{
    return relaunchDecision(GetCommandLineW(), processIsElevated, shellRelaunchElevated);
}

ComScope::ComScope()
    : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
{
}

ComScope::~ComScope()
{
    if (initialised_)
        CoUninitialize();
}

std::vector<std::string> commandLineArguments(int, char **)
{
    return splitArguments(GetCommandLineW());
}

std::optional<std::string> productVersion()
{
    return moduleProductVersion(nullptr);
}

std::optional<std::string> computerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return std::nullopt;
    return toUtf8(std::wstring_view(name, size));
}

std::optional<std::string> machineId()
{
    const auto value = readString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\SQMClient", L"MachineId");
    if (!value)
        return std::nullopt;
    return toUtf8(*value);
}

std::optional<bool> appsUseLightTheme()
{
    const auto value = readDword(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme");
    if (!value)
        return std::nullopt;
    return *value != 0;
}

bool applyTitleBarTheme(void *nativeWindow)
{
    const auto dark = darkTitleBarFor(readDword(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme"));
    if (!dark || !nativeWindow)
        return false;
    const BOOL value = *dark ? TRUE : FALSE;
    return SUCCEEDED(
        DwmSetWindowAttribute(static_cast<HWND>(nativeWindow), kUseImmersiveDarkMode, &value, sizeof(value)));
}

bool setWindowCloaked(void *nativeWindow, bool cloaked)
{
    if (!nativeWindow)
        return false;
    const BOOL value = cloaked ? TRUE : FALSE;
    return SUCCEEDED(DwmSetWindowAttribute(static_cast<HWND>(nativeWindow), kCloak, &value, sizeof(value)));
}

unsigned dpiNearPoint(int x, int y)
{
    // The point is logical; the nearest monitor is the same at any scale
    // for the window's top-left corner on the common single-monitor set-up.
    HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 96, dpiY = 96;
    using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    if (shcore) {
        auto fn =
            reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        if (!fn || FAILED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY)))
            dpiX = 96;
        FreeLibrary(shcore);
    }
    return dpiX;
}

SessionEnd sessionEndOf(unsigned message, std::uintptr_t wParam)
{
    switch (message) {
    case WM_QUERYENDSESSION: return SessionEnd::Asked;
    case WM_ENDSESSION: return wParam ? SessionEnd::Ending : SessionEnd::CalledOff;
    default: return SessionEnd::None;
    }
}

bool holdSessionEnd(void *nativeWindow, const std::string &reason)
{
    const std::wstring text = win::toWide(reason);
    return nativeWindow && !text.empty() && ShutdownBlockReasonCreate(static_cast<HWND>(nativeWindow), text.c_str());
}

void releaseSessionEnd(void *nativeWindow)
{
    if (nativeWindow)
        ShutdownBlockReasonDestroy(static_cast<HWND>(nativeWindow));
}

void releaseFreeMemory()
{
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
}

} // namespace zorvik::platform
