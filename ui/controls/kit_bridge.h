#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace zorvik {

class AppState;

// What the kit's badge buttons read and do: the two unread counters of the
// application state, and where a tap on them leads. The shell attaches the
// state; the announcements screen fills its hook when it is built.
class KitBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int unreadAnnouncements READ unreadAnnouncements NOTIFY countsChanged)
    Q_PROPERTY(int supportUnread READ supportUnread NOTIFY countsChanged)
    // The application's direction, for what lives outside the mirrored root
    // (popups in the window's overlay).
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY directionChanged)
public:
    static KitBridge *instance();
    static KitBridge *create(QQmlEngine *, QJSEngine *);

    void attach(AppState *state);

    int unreadAnnouncements() const;
    int supportUnread() const;
    bool rightToLeft() const;

    // Persian digits, for badges and tiles.
    Q_INVOKABLE QString fa(const QString &text) const;
    // Whether a button takes mouse presses and touches (and shows the hand
    // cursor): one that does not lets them through to what lies below, and
    // leaves the controls inside it working (which `enabled: false` would
    // not).
    Q_INVOKABLE void acceptPresses(QQuickItem *item, bool accept) const;

Q_SIGNALS:
    void countsChanged();
    void directionChanged();

private:
    explicit KitBridge(QObject *parent);
    QPointer<AppState> state_;
    QMetaObject::Connection watch_;
};

// One shared transient message: a new one replaces the one shown.
class Toasts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Toasts *instance();
    static Toasts *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &text, bool error = false) { Q_EMIT requested(text, error); }

Q_SIGNALS:
    void requested(const QString &text, bool error);

private:
    using QObject::QObject;
};

} // namespace zorvik
