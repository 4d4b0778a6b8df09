#pragma once

#include <QObject>

#include <optional>

namespace zorvik::latency {
Q_NAMESPACE

// A latency read-out's colour: red for none or a second and more, green
// under 400 ms, amber between.
enum Class { Danger = 0, Success = 1, Warning = 2 };
Q_ENUM_NS(Class)

// The one classifier of the client (home screen, servers sheet).
Class classify(std::optional<int> ms);

} // namespace zorvik::latency
