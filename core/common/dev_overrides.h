#pragma once

#include <QString>

#include <optional>

namespace zorvik {

// Development overrides, read from the environment only in builds made with
// ZORVIK_DEV_OVERRIDES (demo and tests). A release build never consults the
// environment for these:
//   ZORVIK_API_ORIGINS  comma-separated backend origins, replacing the list
//   ZORVIK_EXTRA_CA     one more PEM root certificate to trust
//   ZORVIK_CHECK_HOSTS  comma-separated connectivity-check hosts
//   ZORVIK_XRAY         the core executable
std::optional<QString> devOverride(const char *name);

constexpr bool devOverridesBuilt()
{
#if defined(ZORVIK_DEV_OVERRIDES)
    return true;
#else
    return false;
#endif
}

} // namespace zorvik
