#pragma once

#include "api/api_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zorvik {

// How a user-triggered operation failed: the Persian text for its error
// toast, and the backend's code when the backend refused.
struct ActionFailure {
    QString message;
    QString code;
};

// The one way a user-triggered operation runs. Whatever it throws (a
// backend refusal, an address that nothing opens, anything else) comes back
// as one failure; nothing reaches the event loop or the QML engine.
class UserAction {
public:
    using Operation = std::function<QCoro::Task<void>()>;

    // Nothing when the operation succeeded.
    static QCoro::Task<std::optional<ActionFailure>> run(Operation operation);
    static std::optional<ActionFailure> runNow(const std::function<void()> &operation);

    // The failure of the exception being handled.
    static ActionFailure current();

    static const QString kCannotOpen;
    static const QString kFailed;
};

} // namespace zorvik
