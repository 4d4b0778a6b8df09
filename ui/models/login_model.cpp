#include "login_model.h"

#include "destinations.h"
#include "user_action.h"

#include "api/api_exception.h"
#include "app_state/app_state.h"
#include "model_context.h"

namespace zorvik {

LoginModel::LoginModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
}

LoginModel::LoginModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
}

void LoginModel::setRegistering(bool value)
{
    if (registering_ == value)
        return;
    registering_ = value;
    Q_EMIT changed();
}

void LoginModel::setShowPassword(bool value)
{
    if (showPassword_ == value)
        return;
    showPassword_ = value;
    Q_EMIT changed();
}

QString LoginModel::submitLabel() const
{
    return registering_ ? QStringLiteral("ثبت‌نام و دریافت هدیه") : QStringLiteral("ورود");
}

void LoginModel::setFields(const QString &username, const QString &password, const QString &repeat,
                           const QString &referrer)
{
    username_ = username;
    password_ = password;
    repeat_ = repeat;
    referrer_ = referrer;
    Q_EMIT changed();
}

bool LoginModel::validate()
{
    usernameError_ = username_.trimmed().size() > 3
        ? QString()
        : QStringLiteral("نام کاربری حداقل ۴ کاراکتر (حروف انگلیسی، عدد یا _)");
    passwordError_ = password_.size() > 5 ? QString() : QStringLiteral("رمز عبور حداقل ۶ کاراکتر");
    repeatError_ =
        (!registering_ || repeat_ == password_) ? QString() : QStringLiteral("تکرار رمز با رمز عبور یکسان نیست");
    Q_EMIT changed();
    return usernameError_.isEmpty() && passwordError_.isEmpty() && repeatError_.isEmpty();
}

void LoginModel::submit()
{
    submitTask();
}

QCoro::Task<void> LoginModel::submitTask()
{
    if (busy_ || !state_)
        co_return;
    const bool valid = validate();
    if (!valid)
        co_return;
    QPointer<LoginModel> self(this);
    busy_ = true;
    Q_EMIT changed();
    const QString username = username_, password = password_, referrer = referrer_;
    const bool registering = registering_;
    QPointer<AppState> state = state_;
    std::optional<QString> message;
    auto task = UserAction::run([&]() -> QCoro::Task<void> {
        if (registering)
            message = co_await state->registerAccount(username, password, referrer);
        else
            co_await state->login(username, password);
    });
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    if (message && !message->isEmpty())
        Q_EMIT toast(*message, false);
    if (failure)
        Q_EMIT toast(failure->message, true);
    else
        Q_EMIT finished();
    busy_ = false;
    Q_EMIT changed();
}

void LoginModel::passwordEntered()
{
    if (!registering_)
        submit();
}

void LoginModel::openSupport()
{
    if (!state_)
        return;
    QPointer<AppState> state = state_;
    UserAction::withToast(this, [state]() -> QCoro::Task<void> { co_await Destinations::openSupport(*state); });
}

} // namespace zorvik
