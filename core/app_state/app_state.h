#pragma once

#include "api/api.h"
#include "app_state/account.h"
#include "app_state/announcement.h"
#include "app_state/catalogue.h"
#include "app_state/secret_store.h"
#include "app_state/settings_store.h"
#include "common/json.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorvik {

// Where AppState gets what lies outside the program; tests replace parts.
struct AppStateEnvironment {
    ApiSettings api = ApiSettings::fromBuild();
    std::function<std::unique_ptr<SettingsStore>()> openSettings = [] { return SettingsStore::open(); };
    QString secretService = QStringLiteral("Zorvik VPN");
    std::function<std::optional<std::string>()> computerName;
    std::function<std::optional<std::string>()> machineId;
    std::function<std::optional<std::string>()> productVersion;

    // The platform's own sources.
    static AppStateEnvironment system();
};

// The one application-state object. Observable: changed() announces every
// change the screens show; listeners run in the order they connected.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString platform READ platform CONSTANT)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(zorvik::Account account READ accountOrEmpty NOTIFY changed)
    Q_PROPERTY(QString serverId READ serverId NOTIFY changed)
    Q_PROPERTY(QStringList favorites READ favorites NOTIFY changed)
    Q_PROPERTY(bool bypassIran READ bypassIran NOTIFY changed)
    Q_PROPERTY(qint64 seenAnnouncementId READ seenAnnouncementId NOTIFY changed)
    Q_PROPERTY(qint64 supportUnread READ supportUnread NOTIFY changed)
public:
    explicit AppState(AppStateEnvironment environment = AppStateEnvironment::system(), QObject *parent = nullptr);
    ~AppState() override;

    // Start-up: API client, settings, cached token and account, selection,
    // favourites, version and device identity. Announces no change.
    QCoro::Task<void> init();

    Api &api() { return *api_; }
    // The settings store; only after init.
    SettingsStore &settings();
    bool initialised() const { return settings_ != nullptr; }

    const QString &deviceId() const { return deviceId_; }
    const QString &deviceName() const { return deviceName_; }
    const QString &platform() const { return platform_; }
    const QString &version() const { return version_; }
    bool signedIn() const { return api_->token().has_value(); }

    const std::optional<Account> &account() const { return account_; }
    bool hasAccount() const { return account_.has_value(); }
    Account accountOrEmpty() const { return account_.value_or(Account()); }

    const QList<CountryGroup> &groups() const { return groups_; }
    const QList<CountryGroup> &fanousGroups() const { return fanousGroups_; }
    const QString &serverId() const { return serverId_; }
    const QStringList &favorites() const { return favorites_; }
    bool bypassIran() const { return bypassIran_; }
    const Json &appConfig() const { return appConfig_; }
    const QList<Announcement> &announcements() const { return announcements_; }
    qint64 seenAnnouncementId() const { return seenAnnouncementId_; }
    qint64 supportUnread() const { return supportUnread_; }

    // Keeps the token: protected at rest where the platform can, otherwise
    // only in memory for this run. Never written in clear.
    QCoro::Task<void> storeToken(QString token);
    QCoro::Task<void> forgetToken();
    // True when this run could not reach the protected store.
    bool tokenInMemoryOnly() const { return tokenInMemoryOnly_; }

    // Announces a change to every listener.
    void notify() { Q_EMIT changed(); }

    // --- Server catalogue (catalogue.cpp) ---
    // Fetches both catalogues and corrects the selection; request failures
    // and a catalogue of the wrong shape reach the caller as ApiException.
    QCoro::Task<void> loadServers();
    std::optional<Server> selectedServer() const;
    void selectServer(const QString &id);
    static bool isSmart(const QString &id);
    static bool isFanous(const QString &id);
    void toggleFavorite(const QString &id);

    // --- Sign-in and account actions (account_actions.cpp) ---
    QCoro::Task<void> login(QString username, QString password);
    // "register" itself is a C++ keyword. Returns the backend's message.
    QCoro::Task<std::optional<QString>> registerAccount(QString username, QString password, QString referrer);
    QCoro::Task<void> logout();
    QCoro::Task<bool> refreshMe();
    void updateAccount(const Json &object);
    QCoro::Task<QString> forgotPassword(QString username);
    QCoro::Task<QString> resetPassword(QString username, QString code, QString newPassword);
    QCoro::Task<void> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<void> setPassword(QString newPassword);
    QCoro::Task<void> linkTelegram();
    QCoro::Task<QString> tvApprove(QString code);
    void setBypassIran(bool value);
    // The purchase bot (through the backend's buy link) and support in
    // Telegram; the window's own screens for them open through the UI's
    // navigator (Destinations), never from here.
    QCoro::Task<void> openBuyBot();
    void openSupportTelegram();
    // Opens an address in an external application; throws OpenUrlError.
    static void openUrl(const QString &url);
    // The Telegram link of a bot, with an optional start parameter.
    static QString botLink(const QString &bot, const QString &start = QString());
    // The bot named by the app configuration, or the default one.
    QString botUsername() const;

    // --- Announcements, counters and app configuration (notices.cpp) ---
    QCoro::Task<void> loadAnnouncements();
    QList<qint64> unreadIds() const;
    int unreadAnnouncements() const;
    std::optional<Announcement> latestUnread() const;
    void markAnnouncementsSeen();
    QCoro::Task<void> loadSupportUnread();
    void clearSupportUnread();
    std::optional<QString> promoBadge(std::optional<qint64> nowSeconds = std::nullopt) const;
    bool referralEnabled() const;
    bool campaignsEnabled() const;
    qint64 campaignsCount() const;
    QCoro::Task<void> loadAppConfig();
    bool mustUpdate() const;
    bool canUpdate() const;
    std::optional<QString> downloadUrl() const;
    // -1, 0 or 1 as a is lower than, equal to or higher than b.
    static int compareVersions(const QString &a, const QString &b);
    // The backend's configuration object, as loadAppConfig received it.
    void applyAppConfig(const Json &config);

Q_SIGNALS:
    void changed();

private:
    // Set by the operations in the files of their concern.
    QString serverId_ = QStringLiteral("fsmart");
    QStringList favorites_; // a set, kept in insertion order
    bool bypassIran_ = true;
    std::optional<Account> account_;
    QList<CountryGroup> groups_;
    QList<CountryGroup> fanousGroups_;
    Json appConfig_ = Json::object();
    QList<Announcement> announcements_;
    qint64 seenAnnouncementId_ = 0;
    qint64 supportUnread_ = 0;

private:
    Json authBody(const QString &username, const QString &password) const;
    QCoro::Task<void> saveLogin(const Json &response);
    void setAccount(const Json &value);
    QCoro::Task<void> signOut();
    QCoro::Task<void> loadToken();
    QCoro::Task<void> loadDevice();

    AppStateEnvironment environment_;
    std::unique_ptr<Api> api_;
    std::unique_ptr<SettingsStore> settings_;
    SecretStore secrets_;
    bool tokenInMemoryOnly_ = false;

    QString deviceId_;
    QString deviceName_;
    QString platform_ = QStringLiteral("windows");
    QString version_ = QStringLiteral("1.0.0");
};

} // namespace zorvik
