// The Windows per-user proxy setting, pointed at the tunnel core's local
// HTTP inbound in proxy-only mode. Written with the system's "reg" tool,
// announced to WinINet. Blocking calls: the client runs them off its UI
// thread.
#pragma once

#include "zorvik_platform/proxy_values.h"

#include <string>

namespace zorvik::platform::winproxy {

inline constexpr const char *kKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr const char *kServer = "127.0.0.1:10808";
inline constexpr const char *kOverride =
    "localhost;127.*;10.*;172.16.*;172.17.*;172.18.*;172.19.*;172.20.*;172.21.*;172.22.*;172.23.*;172.24.*;"
    "172.25.*;172.26.*;172.27.*;172.28.*;172.29.*;172.30.*;172.31.*;192.168.*;<local>";

// A TCP connection to 127.0.0.1:port opens within the limit.
bool httpReady(unsigned short port = 10808, int timeoutMs = 2000);
// Points the setting at the core; false (and nothing written) when the
// port does not answer, or at the first "reg add" that fails.
bool useHttp();
// At start-up: switches off a setting this client left pointing at itself.
void recover();
// After a connection ends: switches the setting off, but only while it
// still points at the core, so a user's own proxy is never touched.
bool switchOff();
// Whether "reg query" output shows our setting switched on.
bool isOurLeftover(const std::string &queryOutput);

// ProxyEnable (as decimal text), ProxyServer and ProxyOverride as they are now.
proxy::Values read();
// Writes (or, for nothing, deletes) each value through reg.exe. True when
// every call succeeded.
bool write(const proxy::Values &changes);
// The three values and what ours are.
const proxy::Shape &shape();
// Puts the user's values back where ours still stand, then tells WinINet.
// True when our setting is no longer in force afterwards.
bool restore(const proxy::Values &user);
// System32's reg.exe: the program runs elevated, so the tool is never looked
// up in the application's or the current folder.
std::wstring regExecutable();

} // namespace zorvik::platform::winproxy
