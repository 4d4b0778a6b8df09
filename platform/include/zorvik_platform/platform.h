// Qt-free operating-system services used by the host and the client.
// Each function has a Windows and a Linux implementation; on Linux the
// Windows-only steps do nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvik::platform {

// Window placement in physical pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect &) const = default;
};

// Scales a logical origin and size by dpi / 96, each product truncated
// toward zero.
Rect scaleToDpi(int x, int y, int width, int height, unsigned dpi);

// Attaches to the parent's console; under a debugger with no parent console
// allocates one and reopens stdout/stderr on it. Returns true when a console
// is attached afterwards. No-op on Linux.
bool attachConsole();

// Elevation step of start-up. Returns true when an elevated copy was started
// and this process should exit with code 0; false to carry on in this
// process (already elevated, "--no-elevate" given, or any failure).
bool relaunchElevatedIfNeeded();

// Apartment-threaded COM for the calling thread, for the life of the object.
class ComScope {
public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope &) = delete;
    ComScope &operator=(const ComScope &) = delete;

private:
    [[maybe_unused]] bool initialised_ = false; // used on Windows only
};

// The program's arguments after the program name, as UTF-8. On Windows they
// come from the raw wide command line; argc/argv are used on Linux only.
std::vector<std::string> commandLineArguments(int argc, char **argv);

// The product version of the running executable ("1.0.20+21"), or nothing
// when it cannot be read.
std::optional<std::string> productVersion();

// The machine's name as the user knows it.
std::optional<std::string> computerName();

// The Windows machine identifier (HKLM SOFTWARE\Microsoft\SQMClient
// "MachineId", as stored, braces included). Nothing on Linux.
std::optional<std::string> machineId();

// Title bar: whether the user's apps use the light theme; nothing when the
// setting cannot be read (or on Linux).
std::optional<bool> appsUseLightTheme();

// Applies the user's app theme to a native window's title bar (HWND on
// Windows). Returns true when the attribute was set.
bool applyTitleBarTheme(void *nativeWindow);

// Hides or shows a native window without unmapping it, so that it can render
// its first frame unseen. Returns false when the system cannot do it.
bool setWindowCloaked(void *nativeWindow, bool cloaked);

// DPI of the monitor nearest a point in logical coordinates (96 on Linux).
unsigned dpiNearPoint(int x, int y);

// The end of the user's session (log off, shut down, restart) as Windows
// tells every top-level window: first asked (WM_QUERYENDSESSION), then
// ending (WM_ENDSESSION, true) or called off by another program (false).
enum class SessionEnd { None, Asked, Ending, CalledOff };
SessionEnd sessionEndOf(unsigned message, std::uintptr_t wParam);

// While the window cleans up at the session's end, the shutdown screen
// names it with this reason (UTF-8) instead of ending it at once. False when
// the system did not take it (always on Linux).
bool holdSessionEnd(void *nativeWindow, const std::string &reason);
void releaseSessionEnd(void *nativeWindow);

// Gives the heap's free pages back to the system after a burst of work
// (a latency test over a thousand servers), so the process's resident size
// comes back down instead of keeping its peak.
void releaseFreeMemory();

} // namespace zorvik::platform
