#include "zorvik_platform/platform.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>

#include "zorvik_platform/version.h"

namespace zorvik::platform {

bool attachConsole()
{
    return isatty(STDERR_FILENO) != 0;
}

bool relaunchElevatedIfNeeded()
{
    return false;
}

ComScope::ComScope() = default;
ComScope::~ComScope() = default;

std::vector<std::string> commandLineArguments(int argc, char **argv)
{
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i)
        out.emplace_back(argv[i] ? argv[i] : "");
    return out;
}

std::optional<std::string> productVersion()
{
    // Linux builds carry no version resource: the build supplies the string.
    const std::string version = ZORVIK_PRODUCT_VERSION_STR;
    if (version.empty())
        return std::nullopt;
    return version;
}

std::optional<std::string> computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}

std::optional<std::string> machineId()
{
    return std::nullopt;
}

std::optional<bool> appsUseLightTheme()
{
    return std::nullopt;
}

bool applyTitleBarTheme(void *)
{
    return false;
}

bool setWindowCloaked(void *, bool)
{
    return false;
}

unsigned dpiNearPoint(int, int)
{
    return 96;
}

SessionEnd sessionEndOf(unsigned, std::uintptr_t)
{
    return SessionEnd::None; // the desktop session's end comes through Qt
}

bool holdSessionEnd(void *, const std::string &)
{
    return false;
}

void releaseSessionEnd(void *)
{
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace zorvik::platform
