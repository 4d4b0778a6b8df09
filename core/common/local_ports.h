#pragma once

#include <QtGlobal>

namespace zorvik {

// The tunnel core's fixed local endpoints: its SOCKS port, and the HTTP
// port the system proxy points at in proxy-only mode.
inline constexpr quint16 kSocksPort = 10807;
inline constexpr quint16 kHttpPort = 10808;

} // namespace zorvik
