// Shared by the fuzz targets: a Qt application for the objects that need
// one, and the input as JSON.
#pragma once

#include "common/json.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fuzz {

inline void application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline std::optional<zorvik::Json> json(const uint8_t *data, size_t size)
{
    return zorvik::json::parse(bytes(data, size));
}

} // namespace fuzz
