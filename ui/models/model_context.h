#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace zorvik {

class AppState;
class VpnController;

// The one application state and controller the screens' view models work
// on when QML creates them; the root object fills it at start-up. Tests
// hand their own to the models' constructors instead.
class ModelHub;
struct ModelContext {
    static AppState *state();
    static VpnController *vpn();
    static void set(AppState *state, VpnController *vpn);
    static ModelHub *hub();
};

// Requests from outside the window (the tray) to the screen that serves
// them.
class ModelHub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void requestBuyDialog() { Q_EMIT buyDialogWanted(); }
Q_SIGNALS:
    void buyDialogWanted();
};

// Input filters of the sign-in forms: Persian and Arabic-Indic digits become
// ASCII digits, then characters outside the allowed set are dropped, as
// typed or pasted.
struct InputFilter {
    // [a-zA-Z0-9_]
    static QString username(const QString &text);
    // [a-zA-Z0-9]
    static QString referrer(const QString &text);
    // [0-9]
    static QString digits(const QString &text);
};

} // namespace zorvik

namespace zorvik {

// The same filters for QML: Filters.username(text) and so on.
class Filters : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString username(const QString &text) const { return InputFilter::username(text); }
    Q_INVOKABLE QString referrer(const QString &text) const { return InputFilter::referrer(text); }
    Q_INVOKABLE QString digits(const QString &text) const { return InputFilter::digits(text); }
};

} // namespace zorvik
