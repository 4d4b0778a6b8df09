/*
 * Runs a password reset in two steps: request a code through Telegram, then send that code with
 * the new password. codeSent_ is the step: primary() uses it to pick the request, and the texts
 * follow it. The input has to arrive through setFields() before a step starts, and busy_ keeps a
 * second request from starting during one. Results leave as toast, noTelegram or done signals.
 */
#include "forgot_password_model.h"

#include "sharing.h"
#include "user_action.h"

#include "api/api_exception.h"
#include "app_state/app_state.h"
#include "model_context.h"

namespace zorvik {

ForgotPasswordModel::ForgotPasswordModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
}

ForgotPasswordModel::ForgotPasswordModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
}

void ForgotPasswordModel::setShowPassword(bool value)
{
    if (showPassword_ == value)
        return;
    showPassword_ = value;
    Q_EMIT changed();
}

// Emits even when the value is the same. The closing call in sendCodeTask() is also what announces
// the new codeSent_ and sentMessage_, so they must be set before it.
void ForgotPasswordModel::setBusy(bool value)
{
    busy_ = value;
    Q_EMIT changed();
}

QString ForgotPasswordModel::explanation() const
{
    if (codeSent_)
        return sentMessage_ ? *sentMessage_ : QStringLiteral("کد به تلگرام شما ارسال شد.");
    const QString bot = state_ ? state_->botUsername() : QStringLiteral("Qelmar_bot");
    // The bot's Latin name keeps its own direction inside the Persian text.
    // "@" and the name between isolates, or the "@" lands on the wrong side.
    return QStringLiteral(
               "نام کاربری‌تان را وارد کنید. یک کد ۶ رقمی از طریق ربات ")
        + QChar(0x2066) + u'@' + bot + QChar(0x2069)
        + QStringLiteral(" به تلگرامی که به حسابتان وصل است ارسال می‌شود.");
}

QString ForgotPasswordModel::primaryLabel() const
{
    return codeSent_ ? QStringLiteral("ذخیره رمز جدید و ورود") : QStringLiteral("ارسال کد به تلگرام");
}

void ForgotPasswordModel::setFields(const QString &username, const QString &code, const QString &newPassword,
                                    const QString &repeat)
{
    username_ = username;
    code_ = code;
    newPassword_ = newPassword;
    repeat_ = repeat;
    Q_EMIT changed();
}

// Once a code is out this always means reset; asking for another code goes through sendCode()
// directly.
void ForgotPasswordModel::primary()
{
    if (codeSent_)
        reset();
    else
        sendCode();
}

void ForgotPasswordModel::sendCode()
{
    sendCodeTask();
}

void ForgotPasswordModel::reset()
{
    resetTask();
}

QCoro::Task<void> ForgotPasswordModel::sendCodeTask()
{
    if (busy_ || !state_)
        co_return;
    if (username_.trimmed().size() < 4) {
        Q_EMIT toast(QStringLiteral("نام کاربری را وارد کنید."), true);
        co_return;
    }
    QPointer<ForgotPasswordModel> self(this);
    setBusy(true);
    // Read before the request, because success sets codeSent_. If a code was already sent,
    // too_soon is shown as a plain notice, not an error.
    const bool resend = codeSent_;
    QPointer<AppState> state = state_;
    // The request works on this copy, so a setFields() call during the wait does not alter it.
    const QString username = username_;
    QString message;
    auto task = UserAction::run([&]() -> QCoro::Task<void> { message = co_await state->forgotPassword(username); });
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    if (!failure) {
        codeSent_ = true;
        sentMessage_ = message;
    } else if (failure->code == u"no_telegram" || failure->code == u"tg_failed") {
        // These two codes get their own signal in place of a toast, and codeSent_ stays as it was.
        Q_EMIT noTelegram(failure->message);
    } else if (failure->code == u"too_soon" && resend) {
        Q_EMIT toast(failure->message, false);
    } else {
        Q_EMIT toast(failure->message, true);
    }
    setBusy(false);
}

QCoro::Task<void> ForgotPasswordModel::resetTask()
{
    if (busy_ || !state_)
        co_return;
    // The checks stop at the first failure, so one message is shown at a time and nothing is sent
    // until all three pass.
    if (code_.trimmed().size() != 6) {
        Q_EMIT toast(QStringLiteral("کد ۶ رقمی را وارد کنید."), true);
        co_return;
    }
    if (newPassword_.size() < 6) {
        Q_EMIT toast(QStringLiteral("رمز جدید حداقل ۶ کاراکتر باشد."), true);
        co_return;
    }
    if (repeat_ != newPassword_) {
        Q_EMIT toast(QStringLiteral("تکرار رمز با رمز جدید یکسان نیست."), true);
        co_return;
    }
    QPointer<ForgotPasswordModel> self(this);
    setBusy(true);
    QPointer<AppState> state = state_;
    const QString username = username_, code = code_, password = newPassword_;
    QString message;
    auto task = UserAction::run(
        [&]() -> QCoro::Task<void> { message = co_await state->resetPassword(username, code, password); });
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT toast(failure->message, true);
    } else {
        Q_EMIT toast(message, false);
        Q_EMIT done();
    }
    // Checked again because a handler of toast or done may have destroyed the model.
    if (self)
        setBusy(false);
}

void ForgotPasswordModel::openSupportTelegram()
{
    if (const auto failure = Sharing::openSupportTelegram(state_))
        Q_EMIT toast(*failure, true);
}

} // namespace zorvik
