#include "login_model.h"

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
    return registering_ ? QStringLiteral("ثبتنام و دریافت هدیه") : QStringLiteral("ورود");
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
    repeatError_ = (!registering_ || repeat_ == password_)
        ? QString()
        : QStringLiteral("تکرار رمز با رمز عبور یکسان نیست");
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
    QString error;
    bool failed = false;
    try {
        if (registering) {
            const std::optional<QString> message = co_await state_->registerAccount(username, password, referrer);
            if (self && message && !message->isEmpty())
                Q_EMIT self->toast(*message, false);
        } else {
            co_await state_->login(username, password);
        }
    } catch (const ApiException &e) {
        failed = true;
        error = e.message;
    } catch (...) {
        if (self) {
            self->busy_ = false;
            Q_EMIT self->changed();
        }
        throw;
    }
    if (!self)
        co_return;
    if (failed)
        Q_EMIT toast(error, true);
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
    if (state_)
        state_->openSupport();
}

} // namespace zorvik
