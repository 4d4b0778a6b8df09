#include "sharing.h"

#include "user_action.h"

#include "api/api.h"
#include "api/endpoints.h"
#include "app_state/app_state.h"
#include "app_state/clipboard.h"
#include "common/build_settings.h"

#include <QUrl>

namespace zorvik {

const QString Sharing::kCodeCopied = QStringLiteral("کد معرف کپی شد.");
const QString Sharing::kShareTextCopied = QStringLiteral("متن دعوت کپی شد؛ برای دوستانتان بفرستید.");

namespace {

QString textOf(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value && value->is_string() ? toQString(value->get<std::string>()) : QString();
}

} // namespace

bool Sharing::copy(const QString &text)
{
    if (text.isEmpty())
        return false;
    Clipboard::setText(text);
    return true;
}

QString Sharing::telegramShareUrl(const QString &link, const QString &shareText)
{
    QString text = shareText;
    if (!link.isEmpty())
        text.remove(link);
    text = text.trimmed();
    // As encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( )
    const QByteArray keep = QByteArrayLiteral("!*'()");
    return QStringLiteral("https://") + QString::fromUtf8(build::kShareHost) + QStringLiteral("/share/url?url=")
        + QString::fromLatin1(QUrl::toPercentEncoding(link, keep)) + QStringLiteral("&text=")
        + QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

std::optional<QString> Sharing::shareTelegram(const Json &referral)
{
    const QString address = telegramShareUrl(textOf(referral, "link"), textOf(referral, "share_text"));
    if (const auto failure = UserAction::runNow([&] { AppState::openUrl(address); }))
        return failure->message;
    return std::nullopt;
}

std::optional<QString> Sharing::openSupportTelegram(AppState *state)
{
    if (!state)
        return std::nullopt;
    QPointer<AppState> held = state;
    if (const auto failure = UserAction::runNow([held] { held->openSupportTelegram(); }))
        return failure->message;
    return std::nullopt;
}

QCoro::Task<Json> Sharing::applyInviterCode(Api &api, QString code)
{
    Json body = Json::object();
    body["code"] = toStdString(code); // (no braced list: GCC 12 cannot keep one in a coroutine frame)
    co_return co_await api.post(endpoints::referralApply, std::move(body));
}

QString Sharing::appliedMessage(const Json &reply)
{
    const Json *message = json::member(reply, "message");
    return message && message->is_string() ? toQString(message->get<std::string>()) : QStringLiteral("ثبت شد.");
}

} // namespace zorvik
