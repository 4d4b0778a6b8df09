#include "navigator.h"

#include <QMetaMethod>

namespace zorvik {

// Waits for one destination's end. (A signal awaited in a loop would not
// do: several ends told at once would each wake an awaiter already gone.)
struct Navigator::Ending {
    Navigator *navigator;
    int token;
    bool await_ready() const noexcept { return navigator->ended_.contains(token); }
    void await_suspend(std::coroutine_handle<> caller) { navigator->waiting_.insert(token, caller); }
    bool await_resume() { return navigator->ended_.take(token); }
};

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

Navigator *Navigator::instance()
{
    static Navigator navigator;
    return &navigator;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    Navigator *navigator = instance();
    QJSEngine::setObjectOwnership(navigator, QJSEngine::CppOwnership);
    return navigator;
}

QCoro::Task<bool> Navigator::show(QString destination, QVariantMap properties)
{
    // Nothing on the window's side to show it: not available.
    if (!isSignalConnected(QMetaMethod::fromSignal(&Navigator::openRequested)))
        co_return false;
    const int token = ++next_;
    open_.append({token, destination});
    Q_EMIT openRequested(destination, properties, token);
    co_return co_await Ending{this, token};
}

void Navigator::open(const QString &destination, const QVariantMap &properties)
{
    show(destination, properties);
}

void Navigator::back()
{
    if (!open_.isEmpty())
        Q_EMIT closeRequested(open_.constLast().token);
}

void Navigator::home()
{
    // Topmost first, as the user would close them.
    const QList<Entry> shown = open_;
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        Q_EMIT closeRequested(it->token);
}

void Navigator::failed(int token)
{
    finish(token, false);
}

void Navigator::closed(int token)
{
    finish(token, true);
}

void Navigator::finish(int token, bool shown)
{
    QString name;
    bool found = false;
    for (qsizetype i = 0; i < open_.size(); ++i) {
        if (open_[i].token == token) {
            name = open_[i].name;
            open_.removeAt(i);
            found = true;
            break;
        }
    }
    // Answered twice (a screen removed after its failure): the first counts.
    if (!found)
        return;
    ended_.insert(token, shown);
    if (shown)
        Q_EMIT destinationClosed(name);
    if (const auto caller = waiting_.take(token))
        QMetaObject::invokeMethod(
            this, [caller] { caller.resume(); }, Qt::QueuedConnection);
}

} // namespace zorvik
