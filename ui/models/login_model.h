#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

namespace zorvik {

class AppState;

// The login screen's logic: one form for signing in and registering, its
// validation and its submit. The screen binds its fields to the texts here
// and shows what the signals ask for.
class LoginModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool registering READ registering WRITE setRegistering NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(QString username MEMBER username_ NOTIFY changed)
    Q_PROPERTY(QString password MEMBER password_ NOTIFY changed)
    Q_PROPERTY(QString repeat MEMBER repeat_ NOTIFY changed)
    Q_PROPERTY(QString referrer MEMBER referrer_ NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString repeatError READ repeatError NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
public:
    explicit LoginModel(QObject *parent = nullptr);
    explicit LoginModel(AppState &state, QObject *parent = nullptr);

    bool registering() const { return registering_; }
    void setRegistering(bool value);
    bool busy() const { return busy_; }
    bool showPassword() const { return showPassword_; }
    void setShowPassword(bool value);
    QString usernameError() const { return usernameError_; }
    QString passwordError() const { return passwordError_; }
    QString repeatError() const { return repeatError_; }
    QString submitLabel() const;

    // Texts as the fields hold them.
    void setFields(const QString &username, const QString &password, const QString &repeat = {},
                   const QString &referrer = {});

    // Checks every field of the current mode, sets the messages under them;
    // true when all pass.
    Q_INVOKABLE bool validate();
    Q_INVOKABLE void submit();
    QCoro::Task<void> submitTask();
    // Enter in the password field: submits in sign-in mode only.
    Q_INVOKABLE void passwordEntered();
    // The username the recovery screen starts with.
    Q_INVOKABLE QString recoveryUsername() const { return username_.trimmed(); }
    Q_INVOKABLE void openSupport();

Q_SIGNALS:
    void changed();
    void toast(const QString &text, bool error);
    // The request succeeded: a screen pushed above another one closes.
    void finished();

private:
    QPointer<AppState> state_;
    bool registering_ = false;
    bool busy_ = false;
    bool showPassword_ = false;
    QString username_, password_, repeat_, referrer_;
    QString usernameError_, passwordError_, repeatError_;
};

} // namespace zorvik
