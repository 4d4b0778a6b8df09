#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <coroutine>

namespace zorvik {

// The application's one navigator: every screen pushed over the top-level
// screen and every bottom sheet is opened, closed and waited for here, by
// name. The window's host (the root QML item) owns the table of names and
// draws them; this side keeps the order of what is open, so "back" always
// closes the topmost one and a caller can wait until its destination is
// closed again.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Navigator *instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    // Shows the destination and completes when it has been closed: true;
    // false at once when no host is there or the host has no such name.
    QCoro::Task<bool> show(QString destination, QVariantMap properties = {});
    // The same without waiting, for QML and fire-and-forget callers.
    Q_INVOKABLE void open(const QString &destination, const QVariantMap &properties = {});
    // Closes the topmost destination; nothing when none is open.
    Q_INVOKABLE void back();
    // Closes every destination: the top-level screen is shown again.
    Q_INVOKABLE void home();

    // How many destinations are open.
    int depth() const { return int(open_.size()); }

    // The host's answers: a destination it does not know, and one that has
    // gone (closed by the navigator, by itself or by the user).
    Q_INVOKABLE void failed(int token);
    Q_INVOKABLE void closed(int token);

Q_SIGNALS:
    // To the host: show this destination under this token.
    void openRequested(const QString &destination, const QVariantMap &properties, int token);
    // To the host: close what was opened under this token.
    void closeRequested(int token);
    // To everybody: a destination has been closed (keyboard focus comes
    // back where it left for it).
    void destinationClosed(const QString &destination);

private:
    explicit Navigator(QObject *parent = nullptr);
    void finish(int token, bool shown);

    struct Entry {
        int token;
        QString name;
    };
    QList<Entry> open_;
    // How each finished destination ended, until its caller has read it.
    QHash<int, bool> ended_;
    // The callers waiting, each resumed once, from the event loop.
    QHash<int, std::coroutine_handle<>> waiting_;
    int next_ = 0;

    struct Ending;
};

} // namespace zorvik
