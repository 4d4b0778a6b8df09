#pragma once

#include <QString>
#include <QUrl>

// Every path of the backend the client calls, in one table: code asks the
// API client for these, never for a path of its own.
namespace zorvik::endpoints {

// Account and sign-in.
inline const QString login = QStringLiteral("/v1/auth/login");
inline const QString registration = QStringLiteral("/v1/auth/register");
inline const QString logout = QStringLiteral("/v1/auth/logout");
inline const QString me = QStringLiteral("/v1/me");
inline const QString forgotPassword = QStringLiteral("/v1/auth/forgot");
inline const QString resetPassword = QStringLiteral("/v1/auth/reset");
inline const QString changePassword = QStringLiteral("/v1/auth/change-password");
inline const QString setPassword = QStringLiteral("/v1/auth/set-password");
inline const QString telegramLink = QStringLiteral("/v1/telegram/link");
inline const QString tvApprove = QStringLiteral("/v1/tv/approve");
inline const QString buyLink = QStringLiteral("/v1/buy-link");

// Catalogue, notices and configuration.
inline const QString servers = QStringLiteral("/v1/servers?v=2");
inline const QString testConfigs = QStringLiteral("/v1/test-configs");
inline const QString announcements = QStringLiteral("/v1/announcements");
inline const QString supportUnread = QStringLiteral("/v1/support/unread");
inline QString appConfig(const QString &platform, const QString &version)
{
    // Both are the client's own words ("windows", "1.4.0").
    return QStringLiteral("/v1/app-config?platform=%1&version=%2").arg(platform, version);
}

// The tunnel's session.
inline const QString connect = QStringLiteral("/v1/connect");
inline const QString heartbeat = QStringLiteral("/v1/heartbeat");
inline const QString disconnect = QStringLiteral("/v1/disconnect");

// Shop and payments.
inline const QString plans = QStringLiteral("/v1/plans");
inline const QString payments = QStringLiteral("/v1/payments");
// One payment (its id one percent-encoded segment), or an action on it.
inline QString payment(const QString &id, const QString &action = {})
{
    QString path = payments + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id));
    if (!action.isEmpty())
        path += u'/' + action;
    return path;
}

// Campaigns and referral.
inline const QString campaigns = QStringLiteral("/v1/campaigns");
inline const QString referral = QStringLiteral("/v1/referral");
inline const QString referralApply = QStringLiteral("/v1/referral/apply");

// Support chat.
inline const QString support = QStringLiteral("/v1/support");
inline QString supportAfter(qint64 lastId)
{
    return support + QStringLiteral("?after=") + QString::number(lastId);
}
inline QString supportImage(qint64 id)
{
    return support + QStringLiteral("/image/") + QString::number(id);
}

} // namespace zorvik::endpoints
