// Windows building blocks of the platform layer, exposed for the host glue
// and for the tests that run under Wine.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik::platform::win {

// True when the raw command line holds "--no-elevate" anywhere, even inside
// a longer argument.
bool hasNoElevateFlag(std::wstring_view rawCommandLine);

// UTF-16 to UTF-8 with invalid characters rejected; "" when the text cannot
// be converted (an unpaired surrogate, say) or is empty.
std::string toUtf8(std::wstring_view text);
std::wstring toWide(std::string_view utf8);

// Quotes one argument so that CommandLineToArgvW splits it back unchanged.
std::wstring quoteArgument(const std::wstring &arg);

// Splits a raw command line with CommandLineToArgvW, drops the program name
// and converts each argument with toUtf8.
std::vector<std::string> splitArguments(const wchar_t *rawCommandLine);

// TokenElevation of the current process; nothing when the token cannot be
// opened or read.
std::optional<bool> processIsElevated();

// Starts the own executable through the shell's "runas" verb with the single
// parameter "--no-elevate". True when the shell reports success.
bool shellRelaunchElevated();

// The start-up elevation decision with its two actions injectable.
bool relaunchDecision(std::wstring_view rawCommandLine, const std::function<std::optional<bool>()> &isElevated,
                      const std::function<bool()> &relaunch);

// Registry reads; nothing when the key or value is missing or of another type.
std::optional<DWORD> readDword(HKEY root, const wchar_t *subKey, const wchar_t *value);
std::optional<std::wstring> readString(HKEY root, const wchar_t *subKey, const wchar_t *value);

// The title-bar colour for a theme read: dark when apps use the dark theme,
// light otherwise, unchanged (nothing) when the read failed.
std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme);

// Product version string of a module's version resource.
std::optional<std::string> moduleProductVersion(HMODULE module);

} // namespace zorvik::platform::win
