#include "home_model.h"

#include "api/api_exception.h"
#include "app_state/app_state.h"
#include "common/fa.h"
#include "common/latency.h"
#include "destinations.h"
#include "model_context.h"
#include "navigator.h"
#include "vpn/vpn_controller.h"

#include <QDateTime>

namespace zorvik {

using VpnState = VpnController::VpnState;

HomeModel::HomeModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
    , vpn_(ModelContext::vpn())
{
    attach();
}

HomeModel::HomeModel(AppState &state, VpnController &vpn, Timings timings, QObject *parent)
    : QObject(parent)
    , state_(&state)
    , vpn_(&vpn)
    , timings_(timings)
{
    attach();
}

HomeModel::~HomeModel() = default; // timers and connections go with it

void HomeModel::attach()
{
    otherVpnQuery_ = [] { return VpnController::otherVpnActive(); };
    if (!state_ || !vpn_)
        return;
    const auto area = [this](auto read, void (HomeModel::*notify)()) {
        areas_.add([this, read] { return (this->*read)(); }, [this, notify] { Q_EMIT(this->*notify)(); });
    };
    area(&HomeModel::connectionArea, &HomeModel::connectionChanged);
    area(&HomeModel::trafficArea, &HomeModel::trafficChanged);
    area(&HomeModel::subscriptionArea, &HomeModel::subscriptionChanged);
    area(&HomeModel::serverArea, &HomeModel::serverChanged);
    area(&HomeModel::bannersArea, &HomeModel::bannersChanged);
    connect(state_, &AppState::changed, this, &HomeModel::update);
    connect(vpn_, &VpnController::changed, this, &HomeModel::update);
    connect(vpn_, &VpnController::trafficChanged, this, &HomeModel::update);
    connect(vpn_, &VpnController::changed, this, &HomeModel::onVpn);
    connect(ModelContext::hub(), &ModelHub::buyDialogWanted, this, &HomeModel::buyDialogRequested);
    // Whatever the controller already holds is handled as a first notice.
    QTimer::singleShot(0, this, &HomeModel::onVpn);
    startRefresh();
    unreadTimer_.setInterval(timings_.unreadPoll);
    connect(&unreadTimer_, &QTimer::timeout, this, [this] {
        if (state_)
            state_->loadSupportUnread();
    });
    unreadTimer_.start();
    checkOtherVpn();
    otherVpnTimer_.setInterval(timings_.otherVpnPoll);
    connect(&otherVpnTimer_, &QTimer::timeout, this, [this] { checkOtherVpn(); });
    otherVpnTimer_.start();
}

bool HomeModel::wideLayout(double width, double height)
{
    return width >= 800 && width > 1.25 * height;
}

int HomeModel::latencyClass(std::optional<int> ms)
{
    return latency::classify(ms);
}

QString HomeModel::connectedSince(qint64 since, qint64 now)
{
    if (since == 0)
        return QString();
    const qint64 d = now - since;
    const qint64 m = d / 60;
    if (m < 1)
        return QStringLiteral("همین الان");
    if (m < 60)
        return fa(QStringLiteral("%1 دقیقه است وصل است").arg(m));
    return fa(QStringLiteral("%1 ساعت است وصل است").arg(d / 3600));
}

// --- Connection ---

int HomeModel::vpnState() const
{
    return vpn_ ? int(vpn_->state()) : 0;
}

bool HomeModel::connected() const
{
    return vpn_ && vpn_->state() == VpnState::Connected;
}

bool HomeModel::busy() const
{
    return vpn_ && (vpn_->state() == VpnState::Connecting || vpn_->state() == VpnState::Disconnecting);
}

QString HomeModel::statusTitle() const
{
    switch (vpn_ ? vpn_->state() : VpnState::Disconnected) {
    case VpnState::Disconnected: return QStringLiteral("اتصال");
    case VpnState::Connecting:
        return vpn_->switching() ? QStringLiteral("تعویض لوکیشن...") : QStringLiteral("در حال اتصال...");
    case VpnState::Connected: return QStringLiteral("متصل");
    case VpnState::Disconnecting: return QStringLiteral("در حال قطع اتصال...");
    }
    return QString();
}

QString HomeModel::statusSubtitle() const
{
    switch (vpn_ ? vpn_->state() : VpnState::Disconnected) {
    case VpnState::Disconnected: return QStringLiteral("برای اتصال کلیک کنید");
    case VpnState::Connecting:
        if (vpn_->tryingName())
            return QStringLiteral("در حال تست ") + *vpn_->tryingName();
        if (vpn_->switching())
            return QStringLiteral("سرور قبلی قطع شد؛ در حال پیدا کردن لوکیشن دیگر");
        if (state_ && AppState::isSmart(state_->serverId()))
            return QStringLiteral("در حال پیدا کردن بهترین سرور");
        return QStringLiteral("لطفاً صبر کنید");
    case VpnState::Connected: return QStringLiteral("برای قطع اتصال بزنید");
    case VpnState::Disconnecting: return QString();
    }
    return QString();
}

QString HomeModel::clockText() const
{
    return VpnController::clock(vpn_ ? vpn_->duration() : 0);
}

QString HomeModel::pingText() const
{
    const std::optional<int> ms = vpn_ ? vpn_->pingMs() : std::nullopt;
    if (!ms)
        return QStringLiteral("...");
    if (*ms <= 0)
        return QStringLiteral("تایم‌اوت");
    return fa(QString::number(*ms)) + QStringLiteral(" ms");
}

int HomeModel::pingClass() const
{
    return latencyClass(vpn_ ? vpn_->pingMs() : std::nullopt);
}

bool HomeModel::pinging() const
{
    return vpn_ && vpn_->pinging();
}

bool HomeModel::restricted() const
{
    return vpn_ && vpn_->restrict().has_value();
}

QString HomeModel::downloadText() const
{
    return VpnController::speed(vpn_ ? vpn_->downloadSpeed() : 0);
}

QString HomeModel::uploadText() const
{
    return VpnController::speed(vpn_ ? vpn_->uploadSpeed() : 0);
}

// --- Subscription card ---

bool HomeModel::subscriptionGood() const
{
    if (!state_ || !state_->account())
        return false;
    const Account &a = *state_->account();
    return a.active() && !(a.isVolume() && a.limited());
}

QString HomeModel::subscriptionCaption() const
{
    const bool trial = state_ && state_->account() && state_->account()->isTrial();
    return trial ? QStringLiteral("اشتراک هدیه:") : QStringLiteral("انقضای اشتراک:");
}

QString HomeModel::subscriptionValue() const
{
    if (!state_ || !state_->account())
        return QStringLiteral("...");
    const Account &a = *state_->account();
    if (a.isVolume() && a.limited())
        return QStringLiteral("حجم تمام شد");
    return a.remainingText();
}

QString HomeModel::buyLabel() const
{
    return subscriptionGood() ? QStringLiteral("تمدید") : QStringLiteral("تهیه اشتراک");
}

QString HomeModel::promoBadge() const
{
    return state_ ? state_->promoBadge().value_or(QString()) : QString();
}

bool HomeModel::unlimitedUsage() const
{
    if (!state_ || !state_->account())
        return true;
    const Account &a = *state_->account();
    return !a.hasUsage() || a.limitBytes() < 1;
}

QString HomeModel::usageValue() const
{
    return unlimitedUsage() ? QStringLiteral("نامحدود") : state_->account()->usageText();
}

QString HomeModel::devicesValue() const
{
    return fa(state_ && state_->account() ? state_->account()->maxDevices() : 1);
}

// --- Server card ---

bool HomeModel::serverFanous() const
{
    return state_ && AppState::isFanous(state_->serverId());
}

bool HomeModel::alternateLocation() const
{
    return connected() && state_ && !AppState::isSmart(state_->serverId()) && vpn_->serverId()
        && *vpn_->serverId() != state_->serverId();
}

bool HomeModel::serverAutomatic() const
{
    return !state_ || AppState::isSmart(state_->serverId()) || !state_->selectedServer() || alternateLocation();
}

std::optional<QString> HomeModel::nameInUse() const
{
    if (connected() && serverAutomatic() && vpn_->serverName())
        return vpn_->serverName();
    return std::nullopt;
}

bool HomeModel::serverShowsSmartIcon() const
{
    return serverAutomatic() && !nameInUse();
}

QString HomeModel::serverFlag() const
{
    if (serverAutomatic())
        return nameInUse() ? vpn_->serverCountry().value_or(QString()) : QString();
    return state_->selectedServer()->country;
}

QString HomeModel::serverCaption() const
{
    const bool fanous = serverFanous();
    if (serverAutomatic()) {
        if (fanous)
            return QStringLiteral("فانوس هوشمند");
        return alternateLocation() ? QStringLiteral("لوکیشن جایگزین (خودکار)") : QStringLiteral("سرور هوشمند");
    }
    const Server server = *state_->selectedServer();
    if (!fanous)
        return server.countryName;
    if (server.name == server.countryName)
        return QStringLiteral("فانوس");
    return QStringLiteral("فانوس · ") + server.countryName;
}

QString HomeModel::serverTitle() const
{
    if (serverAutomatic()) {
        if (const auto name = nameInUse())
            return *name;
        // An alternate location always has a name in use; the others fall
        // back to the automatic choice's own title.
        return QStringLiteral("بهترین سرور خودکار");
    }
    return state_->selectedServer()->name;
}

QString HomeModel::serverDescription() const
{
    return serverAutomatic() ? QString() : state_->selectedServer()->desc;
}

QString HomeModel::serverLatency() const
{
    if (!connected() || !vpn_->pingMs())
        return QString();
    const int ms = *vpn_->pingMs();
    return ms < 1 ? QStringLiteral("—") : fa(QString::number(ms)) + QStringLiteral("ms");
}

int HomeModel::serverLatencyClass() const
{
    return latencyClass(vpn_ ? vpn_->pingMs() : std::nullopt);
}

// --- Banners ---

QString HomeModel::renewReason() const
{
    if (!state_ || !state_->account())
        return QString();
    const Account &a = *state_->account();
    if (a.expireAt() <= 0 || renewClosedFor_ == a.expireAt())
        return QString();
    if (a.isTrial())
        return a.active() ? QString() : QStringLiteral("trial_over");
    if (!a.active())
        return QStringLiteral("expired");
    return a.secondsLeft() <= 259200 ? QStringLiteral("soon") : QString();
}

QString HomeModel::renewTitle() const
{
    const QString reason = renewReason();
    if (reason == u"soon")
        return QStringLiteral("اشتراک شما ") + state_->account()->remainingText()
            + QStringLiteral(" تمام می‌شود");
    if (reason == u"expired")
        return QStringLiteral("اشتراک شما تمام شده");
    if (reason == u"trial_over")
        return QStringLiteral("تست رایگان شما تمام شد");
    return QString();
}

QString HomeModel::renewText() const
{
    const QString reason = renewReason();
    if (reason == u"soon")
        return QStringLiteral("برای اینکه اتصالتان قطع نشود، همین حالا تمدید کنید.");
    if (reason == u"expired")
        return QStringLiteral("با تمدید اشتراک دوباره وصل شوید.");
    if (reason == u"trial_over")
        return QStringLiteral("برای ادامه استفاده، یک اشتراک تهیه کنید.");
    return QString();
}

QString HomeModel::renewAction() const
{
    return renewReason() == u"trial_over" ? QStringLiteral("خرید") : QStringLiteral("تمدید");
}

bool HomeModel::showOtherVpn() const
{
    return otherVpnDetected_ && !otherVpnClosed_ && vpn_ && vpn_->state() == VpnState::Disconnected;
}

bool HomeModel::hasNews() const
{
    return state_ && state_->latestUnread().has_value();
}

QString HomeModel::newsTitle() const
{
    const auto latest = state_ ? state_->latestUnread() : std::nullopt;
    return latest ? latest->title : QString();
}

QString HomeModel::newsBody() const
{
    const auto latest = state_ ? state_->latestUnread() : std::nullopt;
    if (!latest)
        return QString();
    QString body = latest->body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    body.replace(u'\n', u' ');
    body.replace(u'\r', u' ');
    return body;
}

QString HomeModel::versionText() const
{
    // Persian digits, as on the splash and in the menu.
    return QStringLiteral("V.") + fa(state_ ? state_->version() : QString());
}

// --- Dialogs ---

BuyDialogInfo HomeModel::buyDialog() const
{
    const std::optional<Account> account = state_ ? state_->account() : std::nullopt;
    const bool ended = account && (account->isTrial() || account->expireAt() > 0);
    BuyDialogInfo info;
    info.text = ended
        ? QStringLiteral("اشتراک شما به پایان رسیده است. با تهیه اشتراک بدون محدودیت حجم ادامه دهید.")
        : QStringLiteral(
            "برای اتصال، اشتراک تهیه کنید. همه‌ی پلن‌ها حجم نامحدود دارند.");
    info.daysLeft = fa(account ? account->daysLeft() : 0);
    return info;
}

DeviceLimitInfo HomeModel::deviceLimitDialog(qint64 now) const
{
    if (now == 0)
        now = QDateTime::currentSecsSinceEpoch();
    const Json body = vpn_ ? vpn_->errorBody() : Json::object();
    qint64 n = state_ && state_->account() ? state_->account()->maxDevices() : 1;
    if (const Json *max = json::member(body, "max_devices"); max && max->is_number())
        n = json::wholeNumber(body, "max_devices", n);
    DeviceLimitInfo info;
    if (const Json *list = json::member(body, "devices"); list && list->is_array()) {
        for (const Json &device : *list) {
            if (!device.is_object())
                continue;
            const Json *name = json::member(device, "name");
            DeviceEntry entry;
            entry.name = name && !name->is_null() ? json::textForm(name) : QString();
            entry.windows = json::textOr(device, "platform", QString()) == u"windows";
            entry.since = connectedSince(json::wholeNumber(device, "since", 0), now);
            info.devices.append(entry);
        }
    }
    info.n = n;
    info.text =
        fa(QStringLiteral("اشتراک شما %1 کاربره است و الان به این تعداد دستگاه وصل است. اشتراک شما مشکلی ندارد؛ "
                          "برای اتصال این دستگاه باید اتصال دستگاه دیگر قطع شود.")
               .arg(n));
    info.multiUserLink = n == 1;
    return info;
}

// --- Actions ---

void HomeModel::power()
{
    onPower();
}

HomeModel::PowerStep HomeModel::powerStep(const AppState *state, const VpnController *vpn)
{
    if (!vpn || !state || vpn->state() == VpnState::Disconnecting)
        return PowerStep::None;
    if (vpn->state() == VpnState::Disconnected && state->account() && !state->account()->active())
        return PowerStep::Buy;
    return PowerStep::Toggle;
}

QCoro::Task<void> HomeModel::onPower()
{
    switch (powerStep(state_, vpn_)) {
    case PowerStep::None: co_return;
    case PowerStep::Buy: Q_EMIT buyDialogRequested(); co_return;
    case PowerStep::Toggle: co_await vpn_->toggle(); co_return;
    }
}

void HomeModel::chooseServer()
{
    pickServer();
}

QCoro::Task<void> HomeModel::pickServer()
{
    if (!state_)
        co_return;
    QPointer<HomeModel> self(this);
    const QString remembered = state_->serverId();
    // Nobody to show the sheet: the card opens nothing.
    const bool shown = co_await Navigator::instance()->show(QStringLiteral("servers"));
    if (!shown || !self || !state_ || !vpn_)
        co_return;
    if (state_->serverId() != remembered && vpn_->state() == VpnState::Connected) {
        co_await vpn_->disconnect();
        if (!self || !vpn_)
            co_return;
        co_await vpn_->connect();
    }
}

void HomeModel::startRefresh()
{
    refresh();
}

void HomeModel::pullRefresh()
{
    if (refreshing_)
        return; // one at a time; the one under way is not shown as pulled
    pulled_ = true;
    refresh();
}

QCoro::Task<void> HomeModel::refresh()
{
    if (!state_)
        co_return;
    QPointer<HomeModel> self(this);
    refreshing_ = true;
    update();
    state_->loadAnnouncements();
    state_->loadSupportUnread();
    co_await state_->refreshMe();
    if (!self || !state_)
        co_return;
    std::optional<QString> failure;
    try {
        co_await state_->loadServers();
    } catch (const ApiException &e) {
        failure = e.message;
    }
    if (!self)
        co_return;
    if (failure)
        Q_EMIT toast(*failure, true);
    refreshing_ = false;
    pulled_ = false;
    update();
}

void HomeModel::measurePing()
{
    if (vpn_ && !vpn_->pinging())
        vpn_->measurePing();
}

void HomeModel::takeover()
{
    if (vpn_)
        vpn_->connect(true);
}

void HomeModel::openBuy()
{
    if (!state_)
        return;
    QPointer<AppState> state = state_;
    UserAction::withToast(this, [state]() -> QCoro::Task<void> { co_await Destinations::openBuy(*state); });
}

void HomeModel::openSupport()
{
    if (!state_)
        return;
    QPointer<AppState> state = state_;
    UserAction::withToast(this, [state]() -> QCoro::Task<void> { co_await Destinations::openSupport(*state); });
}

void HomeModel::closeRenewBanner()
{
    if (state_ && state_->account()) {
        renewClosedFor_ = state_->account()->expireAt();
        update();
    }
}

void HomeModel::closeOtherVpnBanner()
{
    otherVpnClosed_ = true;
    update();
}

void HomeModel::closeNews()
{
    if (state_)
        state_->markAnnouncementsSeen();
}

QCoro::Task<void> HomeModel::checkOtherVpn()
{
    // The query answers at once on this platform; a real detector would be
    // awaited here.
    const bool active = otherVpnQuery_ ? otherVpnQuery_() : false;
    if (active != otherVpnDetected_) {
        otherVpnDetected_ = active;
        update();
    }
    co_return;
}

void HomeModel::onForeground()
{
    if (!state_)
        return;
    state_->refreshMe();
    state_->loadAnnouncements();
    state_->loadSupportUnread();
    state_->loadAppConfig();
    checkOtherVpn();
}

QVariantList HomeModel::connectionArea() const
{
    return {vpnState(),       connected(), busy(),      glow(),    statusTitle(),
            statusSubtitle(), pingText(),  pingClass(), pinging(), restricted()};
}

QVariantList HomeModel::trafficArea() const
{
    return {clockText(), downloadText(), uploadText()};
}

QVariantList HomeModel::subscriptionArea() const
{
    return {subscriptionGood(), subscriptionCaption(), subscriptionValue(), buyLabel(),
            promoBadge(),       unlimitedUsage(),      usageValue(),        devicesValue()};
}

QVariantList HomeModel::serverArea() const
{
    return {serverFanous(), serverAutomatic(),   serverShowsSmartIcon(), serverFlag(),        serverCaption(),
            serverTitle(),  serverDescription(), serverLatency(),        serverLatencyClass()};
}

QVariantList HomeModel::bannersArea() const
{
    return {renewReason(), renewTitle(), renewText(),   renewAction(), showOtherVpn(),  hasNews(),
            newsTitle(),   newsBody(),   versionText(), refreshing(),  pullRefreshing()};
}

void HomeModel::onVpn()
{
    if (!vpn_)
        return;
    if (const std::optional<QString> notice = vpn_->notice()) { // a copy: cleared next
        vpn_->clearNotice();
        Q_EMIT toast(*notice, false);
    }
    const std::optional<QString> error = vpn_->error();
    if (!error) {
        lastHandledError_.reset();
        return;
    }
    if (error == lastHandledError_)
        return;
    lastHandledError_ = error;
    const QString code = vpn_->errorCode().value_or(QString());
    if (code == u"device_limit")
        Q_EMIT deviceLimitDialogRequested();
    else if (code == u"fair_use")
        Q_EMIT fairUseDialogRequested(*error);
    else if (code == u"expired")
        Q_EMIT buyDialogRequested();
    else
        Q_EMIT toast(*error, true);
}

} // namespace zorvik
