#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

namespace zorvik {

class AppState;

// The password recovery screen's logic: step one sends a code through the
// Telegram bot, step two sets the new password with it and signs in.
class ForgotPasswordModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(QString username MEMBER username_ NOTIFY changed)
    Q_PROPERTY(QString code MEMBER code_ NOTIFY changed)
    Q_PROPERTY(QString newPassword MEMBER newPassword_ NOTIFY changed)
    Q_PROPERTY(QString repeat MEMBER repeat_ NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
public:
    explicit ForgotPasswordModel(QObject *parent = nullptr);
    explicit ForgotPasswordModel(AppState &state, QObject *parent = nullptr);

    bool codeSent() const { return codeSent_; }
    bool busy() const { return busy_; }
    bool showPassword() const { return showPassword_; }
    void setShowPassword(bool value);
    QString explanation() const;
    QString primaryLabel() const;
    void setFields(const QString &username, const QString &code = {}, const QString &newPassword = {},
                   const QString &repeat = {});

    // The primary button: sends the code, or once it is sent, resets.
    Q_INVOKABLE void primary();
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void openSupportTelegram();
    QCoro::Task<void> sendCodeTask();
    QCoro::Task<void> resetTask();

Q_SIGNALS:
    void changed();
    void toast(const QString &text, bool error);
    // The code cannot be sent to this account's Telegram.
    void noTelegram(const QString &message);
    // Signed in: every screen above the root closes.
    void done();

private:
    void setBusy(bool value);
    QPointer<AppState> state_;
    bool codeSent_ = false;
    bool busy_ = false;
    bool showPassword_ = false;
    std::optional<QString> sentMessage_;
    QString username_, code_, newPassword_, repeat_;
};

} // namespace zorvik
