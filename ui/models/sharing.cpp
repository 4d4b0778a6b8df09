/*
 * Carries out what the invitation screens share: filling the clipboard, building the Telegram
 * share address and opening Telegram. The two openers run their action through UserAction and
 * return the failure's message, or nothing on success, so showing the toast stays with the caller.
 */
#include "sharing.h"

#include "user_action.h"

#include "app_state/app_state.h"
#include "app_state/clipboard.h"
#include "common/build_settings.h"

#include <QUrl>

namespace zorvik {

const QString Sharing::kCodeCopied = QStringLiteral("کد معرف کپی شد.");
const QString Sharing::kShareTextCopied = QStringLiteral("متن دعوت کپی شد؛ برای دوستانتان بفرستید.");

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
    // Taking the link out can leave blanks or line breaks at the ends, so trimming comes after it.
    text = text.trimmed();
    // As encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( )
    const QByteArray keep = QByteArrayLiteral("!*'()");
    // Both parts are encoded whole, so a "?" or "&" inside the link cannot be taken for a
    // separator of the share address.
    return QStringLiteral("https://") + QString::fromUtf8(build::kShareHost) + QStringLiteral("/share/url?url=")
        + QString::fromLatin1(QUrl::toPercentEncoding(link, keep)) + QStringLiteral("&text=")
        + QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

std::optional<QString> Sharing::shareTelegram(const Referral &referral)
{
    const QString address = telegramShareUrl(referral.link, referral.shareText);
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

} // namespace zorvik
