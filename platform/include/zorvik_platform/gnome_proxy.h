// GNOME's proxy settings (org.gnome.system.proxy and its children), read
// and written through GLib's settings in this process: the same values the
// desktop's own proxy panel shows, without a gsettings process per value.
// Blocking calls (a write waits for dconf's service): the client runs them
// off its UI thread. Safe on any thread.
#pragma once

#include "zorvik_platform/proxy_values.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvik::platform::gnomeproxy {

// Whether the proxy schema is installed.
bool available();

// Every value of the schema and its children as gsettings prints them
// ("mode" -> "'manual'", "http.port" -> "10808"). Nothing when the schema
// is not installed.
std::optional<proxy::Values> read();

// One value after the other, in the given order: a text is parsed as the
// key's type and set, nothing resets the key to its default. Returns once
// the settings backend has them; true when every value was taken.
bool write(const std::vector<std::pair<std::string, std::optional<std::string>>> &steps);

} // namespace zorvik::platform::gnomeproxy
