// AppState: construction, start-up, token keeping and the device identity.
#include "app_state/app_state.h"

#include "zorvik_platform/platform.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace zorvik {

namespace {
// The token's entry in the secret store.
const QString kTokenKey = QStringLiteral("token");
} // namespace

AppStateEnvironment AppStateEnvironment::system()
{
    // The API settings, the settings opener and the secret service name keep their defaults; only
    // the three platform lookups are filled in.
    AppStateEnvironment env;
    env.computerName = [] { return platform::computerName(); };
    env.machineId = [] { return platform::machineId(); };
    env.productVersion = [] { return platform::productVersion(); };
    return env;
}

// api_ and secrets_ are built from environment_, not from the parameter, which has been moved
// from. This depends on environment_ being declared before them in the class.
AppState::AppState(AppStateEnvironment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , api_(std::make_unique<Api>(environment_.api))
    , secrets_(environment_.secretService)
{
}

AppState::~AppState() = default;

SettingsStore &AppState::settings()
{
    Q_ASSERT_X(settings_, "AppState::settings", "the settings store is opened by init()");
    // The assertion disappears in release builds, so this check stops the program there instead of
    // dereferencing a null pointer.
    if (!settings_)
        qFatal("AppState: settings read before init()");
    return *settings_;
}

QCoro::Task<void> AppState::init()
{
    // The order matters: loadToken hands the token to the API client and looks for an old one in
    // the settings, so both must be ready. The cached account is judged only after the token is
    // known.
    co_await api_->init();
    settings_ = environment_.openSettings();

    co_await loadToken();

    serverId_ = settings_->value(settings::server);
    // Before the fanous tier, automatic meant "smart"; move that choice over once.
    if (!settings_->value(settings::autoFanous)) {
        if (serverId_ == QLatin1String("smart"))
            serverId_ = QStringLiteral("fsmart");
        // The flag is written even when the choice was not "smart", so this runs once and a later
        // deliberate choice of "smart" is kept.
        settings_->set(settings::server, serverId_);
        settings_->set(settings::autoFanous, true);
        settings_->flush();
    }

    favorites_.clear();
    // Repeats in the stored list are dropped and the first position kept: a, b, a becomes a, b.
    for (const QString &id : settings_->value(settings::favorites))
        if (!favorites_.contains(id))
            favorites_.append(id);
    bypassIran_ = settings_->value(settings::bypassIran);
    seenAnnouncementId_ = settings_->value(settings::seenAnnouncement);

    // An account belongs to a signed-in user only: without a token the one
    // cached is another run's, and goes.
    if (!api_->token()) {
        if (settings_->contains(settings::account)) {
            settings_->remove(settings::account);
            settings_->flush();
        }
    } else if (const auto cached = settings_->find(settings::account)) {
        // An unreadable cached account is ignored without ending the session: the token stays and
        // the account remains unset until one is received.
        const std::optional<Json> object = json::parse(cached->toUtf8());
        if (object && object->is_object())
            account_ = Account(*object);
    }

    if (environment_.productVersion) {
        if (const auto product = environment_.productVersion()) {
            const QString text = QString::fromStdString(*product);
            // Cuts off the build part, so "1.4.2+57" becomes "1.4.2". An empty result keeps the
            // default version.
            const QString version = text.section(u'+', 0, 0);
            if (!version.isEmpty())
                version_ = version;
        }
    }

    co_await loadDevice();
}

QCoro::Task<void> AppState::loadToken()
{
    const SecretStore::ReadResult stored = co_await secrets_.read(kTokenKey);
    // An unreachable store is different from one that holds no token. Only the former turns on the
    // memory-only mode, which makes storeToken skip the store.
    if (!stored.available) {
        tokenInMemoryOnly_ = true;
        qDebug("token store unavailable (%s): a sign-in lasts for this run only", qPrintable(stored.error));
    }
    std::optional<QString> token = stored.value;

    // An earlier version kept the token in clear text among the settings.
    if (const auto legacy = settings_->find(settings::legacyToken)) {
        if (!token)
            token = *legacy;
        // A token already in the secret store wins and the old entry is just removed. Otherwise
        // the old entry goes only after a successful write, so a failed move does not lose the
        // sign-in; the token is still used in this run.
        bool moved = stored.value.has_value();
        if (!moved && stored.available)
            moved = co_await secrets_.write(kTokenKey, *legacy);
        if (moved) {
            settings_->remove(settings::legacyToken);
            settings_->flush();
        } else {
            qDebug("token store unavailable: the old clear-text token stays where it was");
        }
    }
    // An unusable token is treated like none, and init() then also drops the cached account.
    if (token && Api::usableToken(*token))
        api_->setToken(*token);
    else
        api_->setToken(std::nullopt);
}

QCoro::Task<void> AppState::storeToken(QString token)
{
    // The client gets the token first, so the sign-in works in this run even if the write below
    // fails.
    api_->setToken(token);
    if (tokenInMemoryOnly_) {
        qDebug("token store unavailable: the token is kept in memory for this run");
        co_return;
    }
    const bool stored = co_await secrets_.write(kTokenKey, token);
    if (!stored) {
        // After one refusal later calls no longer try to write, and setAccount stops caching
        // accounts.
        tokenInMemoryOnly_ = true;
        qDebug("token store refused the token (%s): it is kept in memory for this run",
               qPrintable(secrets_.lastError()));
    }
}

QCoro::Task<void> AppState::forgetToken()
{
    api_->setToken(std::nullopt);
    // Tests settings_ directly, because settings() would abort the program before init().
    if (settings_ && settings_->contains(settings::legacyToken))
        settings_->remove(settings::legacyToken);
    // Tried even when the store could not be read at start: a token left
    // there would sign the user back in at the next start.
    co_await secrets_.remove(kTokenKey);
}

QCoro::Task<void> AppState::loadDevice()
{
    // The identity is taken from the first source that gives one: the machine id with the prefix
    // "w-", the id saved earlier, then a new random one with "r-".
    QString candidate;
    if (environment_.computerName) {
        if (const auto name = environment_.computerName())
            deviceName_ = QString::fromStdString(*name);
    }
    if (environment_.machineId) {
        if (const auto id = environment_.machineId()) {
            QString bare = QString::fromStdString(*id);
            // The braces around a GUID are dropped, so "{12AB-34}" becomes "w-12AB-34".
            bare.remove(QRegularExpression(QStringLiteral("[{}]")));
            if (!bare.isEmpty())
                candidate = QStringLiteral("w-") + bare;
        }
    }
    // Reusing the saved id keeps a random identity the same from one start to the next.
    if (candidate.isEmpty())
        candidate = settings_->value(settings::deviceId);
    if (candidate.isEmpty()) {
        static constexpr char kHex[] = "0123456789abcdef";
        candidate = QStringLiteral("r-");
        for (int i = 0; i < 16; ++i)
            candidate.append(QLatin1Char(kHex[QRandomGenerator::system()->bounded(16)]));
    }
    // Applied whatever the source, and before saving, so the stored id and the one sent are the
    // same. For example "r-ab c/1" becomes "r-abc1".
    candidate.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9._:-]")));
    settings_->set(settings::deviceId, candidate);
    settings_->flush();
    deviceId_ = candidate;
    if (deviceName_.isEmpty())
        deviceName_ = QStringLiteral("windows");
    // Nothing is awaited here, so this statement is what makes the function a coroutine that
    // returns a task.
    co_return;
}

} // namespace zorvik
