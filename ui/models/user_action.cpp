#include "user_action.h"

#include "app_state/url_opener.h"

#include <QDebug>

namespace zorvik {

const QString UserAction::kCannotOpen = QStringLiteral("این نشانی باز نشد. اگر مشکل ادامه داشت به پشتیبانی پیام دهید.");
const QString UserAction::kFailed = QStringLiteral("کار انجام نشد. دوباره تلاش کنید.");

ActionFailure UserAction::current()
{
    try {
        throw;
    } catch (const ApiException &e) {
        return {e.message, e.code};
    } catch (const OpenUrlError &e) {
        qDebug("an address was not opened: %s", e.what());
        return {kCannotOpen, QString()};
    } catch (const std::exception &e) {
        qDebug("a user action failed: %s", e.what());
        return {kFailed, QString()};
    } catch (...) {
        return {kFailed, QString()};
    }
}

QCoro::Task<std::optional<ActionFailure>> UserAction::run(Operation operation)
{
    std::optional<ActionFailure> failure;
    try {
        // Bound to a name before the wait: GCC 12 mishandles a call awaited
        // inside the expression.
        QCoro::Task<void> task = operation();
        co_await std::move(task);
    } catch (...) {
        failure = current();
    }
    co_return failure;
}

std::optional<ActionFailure> UserAction::runNow(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (...) {
        return current();
    }
    return std::nullopt;
}

} // namespace zorvik
