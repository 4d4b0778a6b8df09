#pragma once

#include "api/api_exception.h"

#include <QPointer>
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

    // Runs the operation for a model; its failure becomes the model's one
    // error toast (if the model is still there).
    template <typename Model>
    static QCoro::Task<void> withToast(Model *model, Operation operation)
    {
        QPointer<Model> self(model);
        auto task = run(std::move(operation));
        // (clang-tidy takes the coroutine's copy of its parameter for a use.)
        const std::optional<ActionFailure> failure = co_await std::move(task); // NOLINT(bugprone-use-after-move)
        if (self && failure)
            Q_EMIT self->toast(failure->message, true);
    }

    static const QString kCannotOpen;
    static const QString kFailed;
};

} // namespace zorvik
