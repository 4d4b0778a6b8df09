// Sign-in, sign-out and the account actions of AppState.
#include "app_state/app_state.h"

#include "api/endpoints.h"
#include "app_state/support_pictures.h"
#include "app_state/url_opener.h"
#include "common/build_settings.h"

#include <QUrl>

namespace zorvik {

namespace {
// An answer that lacks what the client needs from it.
ApiException malformedSignIn(const Json &response)
{
    // The status is 200 because the request itself succeeded. Using ApiException lets callers
    // handle a malformed answer in the same place as a failed request.
    return ApiException(200, QStringLiteral("bad_response"), QStringLiteral("پاسخ نامعتبر از سرور (200)"), response);
}
} // namespace

Json AppState::authBody(const QString &username, const QString &password) const
{
    Json body = Json::object();
    // Case and outer spaces in the name do not matter, so " Ali " is sent as "ali". The password
    // goes out exactly as typed. The device fields are filled by loadDevice, so init() has to
    // finish before this is used.
    body["username"] = toStdString(username.trimmed().toLower());
    body["password"] = toStdString(password);
    body["device_id"] = toStdString(deviceId_);
    body["device_name"] = toStdString(deviceName_);
    body["platform"] = toStdString(platform_);
    return body;
}

QCoro::Task<void> AppState::saveLogin(const Json &response)
{
    // The token is checked before any state changes, so a malformed answer leaves the present
    // session as it was.
    const Json *token = json::member(response, "token");
    // A token that could break the request's headers, or an empty one, is
    // never taken or sent.
    if (!token || !token->is_string() || !Api::usableToken(toQString(token->get<std::string>())))
        throw malformedSignIn(response);
    // The token must be stored before the account is set: storeToken may find that the token lasts
    // for this run only, and setAccount looks at that flag to decide whether to cache the account.
    // Listeners are told last, when both are in place.
    co_await storeToken(toQString(token->get<std::string>()));
    if (const Json *account = json::member(response, "account"))
        setAccount(*account);
    notify();
}

void AppState::setAccount(const Json &value)
{
    // Anything but an object leaves the current account in place. refreshMe relies on this when
    // the answer has no account.
    if (!value.is_object())
        return;
    account_ = Account(value);
    // Cached only beside a token that outlives the run.
    if (!tokenInMemoryOnly_)
        settings().set(settings::account, toQString(value.dump()));
}

QCoro::Task<void> AppState::login(QString username, QString password)
{
    // A refused sign-in throws here, before anything is stored. The parameters are taken by value
    // because the coroutine must own them while it is suspended.
    const Json response = co_await api_->post(endpoints::login, authBody(username, password));
    co_await saveLogin(response);
}

QCoro::Task<std::optional<QString>> AppState::registerAccount(QString username, QString password, QString referrer)
{
    Json body = authBody(username, password);
    const QString code = referrer.trimmed();
    if (!code.isEmpty())
        body["referrer"] = toStdString(code);
    const Json response = co_await api_->post(endpoints::registration, body);
    co_await saveLogin(response);
    // The message is optional and read after the sign-in is complete, so its absence does not undo
    // the registration.
    const Json *message = json::member(response, "message");
    if (message && message->is_string())
        co_return toQString(message->get<std::string>());
    co_return std::nullopt;
}

QCoro::Task<void> AppState::signOut()
{
    // The token goes first, and listeners hear of it only after the account, catalogues, unread
    // count and cached settings are cleared too, so they do not see a mix of both states. The
    // server choice, favourites and bypass setting are left alone.
    co_await forgetToken();
    account_.reset();
    groups_.clear();
    fanousGroups_.clear();
    supportUnread_ = 0; // the previous user's
    SupportPictures::instance().clear();

    settings().remove(settings::legacyToken);
    settings().remove(settings::account);
    settings().flush();
    notify();
}

QCoro::Task<void> AppState::logout()
{
    try {
        // The request has to come before signOut, which takes the token away from the API client.
        co_await api_->post(endpoints::logout, Json::object());
    } catch (const ApiException &) {
        // Signed out locally whatever the backend says.
    }
    co_await signOut();
}

QCoro::Task<bool> AppState::refreshMe()
{
    Json response;
    // A coroutine cannot co_await inside a catch handler, so the status is carried out of it and
    // acted on below. The value -1 stands for no failure.
    int failedStatus = -1;
    try {
        response = co_await api_->get(endpoints::me);
    } catch (const ApiException &e) {
        failedStatus = e.status;
    }
    // Only these two answers end the session. A 500, for example, returns true and keeps the
    // account last known.
    if (failedStatus == 401 || failedStatus == 403) {
        co_await signOut();
        co_return false;
    }
    if (failedStatus >= 0)
        co_return true; // outage or server error: everything stays
    const Json *account = json::member(response, "account");
    // Without an account in the answer a null value is passed on: the old account stays, but
    // listeners are still notified.
    updateAccount(account ? *account : Json());
    co_return true;
}

void AppState::updateAccount(const Json &object)
{
    setAccount(object);
    notify();
}

QCoro::Task<QString> AppState::forgotPassword(QString username)
{
    Json body = Json::object();
    body["username"] = toStdString(username.trimmed().toLower());
    const Json response = co_await api_->post(endpoints::forgotPassword, body);
    co_return json::textOr(response, "message", QStringLiteral("کد ارسال شد."));
}

QCoro::Task<QString> AppState::resetPassword(QString username, QString code, QString newPassword)
{
    // Supplies the name and device fields a sign-in needs, since a successful reset also signs the
    // user in. The new password travels under its own key.
    Json body = authBody(username, QString());
    body["code"] = toStdString(code.trimmed());
    body["new_password"] = toStdString(newPassword);
    const Json response = co_await api_->post(endpoints::resetPassword, body);
    // Throws if the answer has no usable token, in which case the message below is not returned.
    co_await saveLogin(response);
    co_return json::textOr(response, "message", QStringLiteral("رمز جدید ذخیره شد."));
}

QCoro::Task<void> AppState::changePassword(QString oldPassword, QString newPassword)
{
    Json body = Json::object();
    body["old_password"] = toStdString(oldPassword);
    body["new_password"] = toStdString(newPassword);
    // The answer is not read: success is simply the absence of an ApiException.
    co_await api_->post(endpoints::changePassword, body);
}

QCoro::Task<void> AppState::setPassword(QString newPassword)
{
    Json body = Json::object();
    body["new_password"] = toStdString(newPassword);
    co_await api_->post(endpoints::setPassword, body);
}

QCoro::Task<void> AppState::linkTelegram()
{
    const Json response = co_await api_->post(endpoints::telegramLink, Json::object());
    const Json *url = json::member(response, "url");
    if (!url || !url->is_string() || url->get<std::string>().empty())
        throw malformedSignIn(response); // no address to open: a malformed answer
    openUrl(toQString(url->get<std::string>()));
}

QCoro::Task<QString> AppState::tvApprove(QString code)
{
    Json body = Json::object();
    body["code"] = toStdString(code);
    const Json response = co_await api_->post(endpoints::tvApprove, body);
    co_return json::textOr(response, "message", QStringLiteral("تلویزیون وارد حساب شد."));
}

void AppState::setBypassIran(bool value)
{
    bypassIran_ = value;
    settings().set(settings::bypassIran, value);
    notify();
}

QString AppState::botLink(const QString &bot, const QString &start)
{
    QString link = QString::fromUtf8(build::kTelegramPrefix) + bot;
    // Encoding keeps characters such as & or a space from changing the query: "a b" becomes
    // ?start=a%20b. The encoded form is plain ASCII, so reading it as Latin-1 loses nothing.
    if (!start.isEmpty())
        link += QStringLiteral("?start=") + QString::fromLatin1(QUrl::toPercentEncoding(start));
    return link;
}

QString AppState::botUsername() const
{
    const Json *bot = json::member(appConfig_, "bot_username");
    // A missing or null name falls back to the built-in bot. A value of another type is used in
    // its text form.
    if (bot && !bot->is_null())
        return json::textForm(bot);
    return QString::fromUtf8(build::kDefaultBot);
}

QCoro::Task<void> AppState::openBuyBot()
{
    QString url;
    try {
        const Json response = co_await api_->get(endpoints::buyLink);
        const Json *link = json::member(response, "url");
        if (link && link->is_string())
            url = toQString(link->get<std::string>());
    } catch (const ApiException &) {
    }
    // A failed request and an answer without a usable url both end here. The start parameter
    // carries the user name, so "ali" gives zv_ali, and without an account only the prefix is
    // sent. The opening itself stays outside the try block, so its own errors reach the caller.
    if (url.isEmpty())
        url = botLink(botUsername(), QStringLiteral("zv_") + (account_ ? account_->username() : QString()));
    openUrl(url);
}

void AppState::openSupportTelegram()
{
    const Json *support = json::member(appConfig_, "support_url");
    // The configured address is used as it stands, and without one the built-in bot's link is
    // opened.
    if (support && !support->is_null())
        openUrl(json::textForm(support));
    else
        openUrl(botLink(QString::fromUtf8(build::kDefaultBot)));
}

void AppState::openUrl(const QString &url)
{
    UrlOpener::open(url);
}

} // namespace zorvik
