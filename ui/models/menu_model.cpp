#include "menu_model.h"
#include "destinations.h"
#include "navigator.h"

#include "api/api_exception.h"
#include "app_state/app_state.h"
#include "common/fa.h"
#include "model_context.h"
#include "vpn/vpn_controller.h"

namespace zorvik {

using VpnState = VpnController::VpnState;

MenuModel::MenuModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
    , vpn_(ModelContext::vpn())
{
    attach();
}

MenuModel::MenuModel(AppState &state, VpnController &vpn, QObject *parent)
    : QObject(parent)
    , state_(&state)
    , vpn_(&vpn)
{
    attach();
}

void MenuModel::attach()
{
    areas_.add(
        [this] {
            return QVariantList{username(), statusLine(), statusAlert(), primaryLabel(), bypassIran(), footer(), busy_};
        },
        [this] { Q_EMIT changed(); });
    if (state_)
        connect(state_, &AppState::changed, this, &MenuModel::update);
    update();
}

void MenuModel::update()
{
    items_.assign(items());
    areas_.update();
}

QVariant MenuItem::value(int role) const
{
    switch (Role(role)) {
    case KeyRole: return key;
    case TitleRole: return title;
    case SubtitleRole: return subtitle;
    case ToneRole: return tone;
    }
    return {};
}

QHash<int, QByteArray> MenuItem::roleNames()
{
    return {{KeyRole, "key"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {ToneRole, "tone"}};
}

QString MenuModel::username() const
{
    return state_ && state_->account() ? state_->account()->username() : QStringLiteral("-");
}

QString MenuModel::statusLine() const
{
    if (!state_ || !state_->account())
        return QString();
    const Account &a = *state_->account();
    if (!a.active())
        return QStringLiteral("بدون اشتراک فعال");
    const QString kind = a.isTrial() ? QStringLiteral("اشتراک هدیه")
        : a.isVolume()               ? QStringLiteral("اشتراک حجمی")
                                     : QStringLiteral("اشتراک فعال");
    return kind + QStringLiteral(" • ") + a.remainingText() + QStringLiteral(" • ") + fa(a.maxDevices())
        + QStringLiteral(" کاربره");
}

bool MenuModel::statusAlert() const
{
    return !state_ || !state_->account() || !state_->account()->active();
}

QString MenuModel::primaryLabel() const
{
    return statusAlert() ? QStringLiteral("تهیه اشتراک") : QStringLiteral("تمدید / ارتقای اشتراک");
}

QList<MenuItem> MenuModel::items() const
{
    QList<MenuItem> out;
    if (!state_)
        return out;
    auto add = [&](const char *key, const QString &title, const QString &subtitle, const char *tone) {
        out.append({QString::fromLatin1(key), title, subtitle, QString::fromLatin1(tone)});
    };
    const int unread = state_->unreadAnnouncements();
    add("news", QStringLiteral("اعلان‌ها"),
        unread < 1 ? QStringLiteral("اخبار و اطلاعیه‌ها")
                   : fa(qint64(unread)) + QStringLiteral(" اعلان جدید"),
        "default");
    if (state_->campaignsEnabled()) {
        const qint64 count = state_->campaignsCount();
        add("campaigns", QStringLiteral("طرح‌ها و جوایز"),
            count < 1 ? QStringLiteral("دعوت دوستان و جایزه‌ها")
                      : fa(count) + QStringLiteral(" طرح فعال • دعوت دوستان و جایزه‌ها"),
            "amber");
    } else if (state_->referralEnabled()) {
        const Json *referral = json::member(state_->appConfig(), "referral");
        const qint64 days = referral ? json::wholeNumber(*referral, "days", 3) : 3;
        add("referral", QStringLiteral("معرفی به دوستان"),
            QStringLiteral("هر دوست که اشتراک بخرد = ") + fa(days) + QStringLiteral(" روز هدیه"), "amber");
    }
    add("tv", QStringLiteral("ورود به تلویزیون"),
        QStringLiteral("کد نمایش‌داده‌شده روی Android TV را وارد کنید"), "default");
    const qint64 support = state_->supportUnread();
    add("support", QStringLiteral("پشتیبانی"),
        support < 1 ? QStringLiteral("گفتگو با پشتیبانی داخل برنامه") : fa(support) + QStringLiteral(" پاسخ جدید"),
        "default");
    add("bypass", QStringLiteral("عبور مستقیم سایت‌های ایرانی"),
        QStringLiteral("سایت‌های ایرانی بدون فیلترشکن باز شوند"), "default");
    add("password", QStringLiteral("تغییر رمز عبور"), QString(), "default");
    if (state_->account()) {
        const bool linked = state_->account()->telegramLinked();
        add("telegram", linked ? QStringLiteral("تلگرام وصل است") : QStringLiteral("اتصال به تلگرام"),
            linked ? QStringLiteral(
                "کد بازیابی رمز به تلگرامتان می‌آید • برای تغییر، دوباره بزنید")
                   : QStringLiteral("برای بازیابی رمز در صورت فراموشی"),
            linked ? "default" : "cyan");
    }
    if (state_->canUpdate() && state_->downloadUrl())
        add("update", QStringLiteral("دریافت نسخه‌ی جدید"),
            QStringLiteral("نسخه ") + json::textOr(state_->appConfig(), "latest_version", QString())
                + QStringLiteral(" آماده است"),
            "default");
    add("signout", QStringLiteral("خروج از حساب"), QString(), "danger");
    return out;
}

QStringList MenuModel::itemKeys() const
{
    QStringList keys;
    for (const MenuItem &item : items())
        keys << item.key;
    return keys;
}

bool MenuModel::bypassIran() const
{
    return state_ && state_->bypassIran();
}

QString MenuModel::footer() const
{
    // A right-to-left mark first: the paragraph would take its direction
    // from the Latin name and run left to right.
    return QChar(0x200F) + QStringLiteral("Zorvik VPN • نسخه ") + fa(state_ ? state_->version() : QString());
}

void MenuModel::setBusy(bool value)
{
    busy_ = value;
    update();
}

void MenuModel::openBuy()
{
    if (!state_)
        return;
    QPointer<AppState> state = state_;
    UserAction::withToast(this, [state]() -> QCoro::Task<void> { co_await Destinations::openBuy(*state); });
}

void MenuModel::activate(const QString &key)
{
    if (!state_)
        return;
    if (key == u"news") {
        Q_EMIT closeRequested();
        Q_EMIT announcementsRequested();
    } else if (key == u"referral" || key == u"campaigns") {
        Q_EMIT closeRequested();
        Navigator::instance()->open(key);
    } else if (key == u"tv") {
        Q_EMIT tvAsked();
    } else if (key == u"support") {
        QPointer<AppState> state = state_;
        UserAction::withToast(this, [state]() -> QCoro::Task<void> { co_await Destinations::openSupport(*state); });
    } else if (key == u"bypass") {
        setBypass(!state_->bypassIran());
    } else if (key == u"password") {
        Q_EMIT passwordAsked();
    } else if (key == u"telegram") {
        linkTelegram();
    } else if (key == u"update") {
        if (const auto url = state_->downloadUrl()) {
            if (const auto failure = UserAction::runNow([&] { AppState::openUrl(*url); }))
                Q_EMIT toast(failure->message, true);
        }
    } else if (key == u"signout") {
        Q_EMIT signOutAsked();
    }
}

void MenuModel::setBypass(bool value)
{
    if (!state_)
        return;
    state_->setBypassIran(value);
    if (vpn_ && vpn_->state() == VpnState::Connected)
        Q_EMIT toast(QStringLiteral("برای اعمال تغییر، یک بار قطع و وصل کنید."), false);
}

QCoro::Task<void> MenuModel::linkTelegram()
{
    if (!state_)
        co_return;
    QPointer<MenuModel> self(this);
    QPointer<AppState> state = state_;
    auto task = UserAction::run([state]() -> QCoro::Task<void> { co_await state->linkTelegram(); });
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    if (failure)
        Q_EMIT toast(failure->message, true);
    else
        Q_EMIT toast(
            QStringLiteral("در تلگرام دکمه‌ی Start را بزنید، بعد به اپ برگردید."),
            false);
}

QCoro::Task<void> MenuModel::signOut()
{
    if (!state_)
        co_return;
    QPointer<MenuModel> self(this);
    QPointer<AppState> state = state_;
    QPointer<VpnController> vpn = vpn_;
    auto task = UserAction::run([state, vpn]() -> QCoro::Task<void> {
        if (vpn && vpn->state() != VpnState::Disconnected)
            co_await vpn->disconnect();
        // The session's release needs the token the sign-out ends.
        if (vpn)
            co_await vpn->settle();
        if (state)
            co_await state->logout();
    });
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    if (failure)
        Q_EMIT toast(failure->message, true);
    Q_EMIT closeRequested();
}

QCoro::Task<void> MenuModel::savePassword(bool forgot, QString current, QString next)
{
    if (!state_ || busy_)
        co_return;
    QPointer<MenuModel> self(this);
    QPointer<AppState> state = state_;
    setBusy(true);
    auto task = UserAction::run([&]() -> QCoro::Task<void> {
        if (forgot)
            co_await state->setPassword(next);
        else
            co_await state->changePassword(current, next);
    });
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        Q_EMIT toast(failure->message, true);
    } else {
        Q_EMIT passwordSaved();
        Q_EMIT toast(QStringLiteral("رمز عبور تغییر کرد."), false);
    }
}

QCoro::Task<void> MenuModel::approveTv(QString code)
{
    const QString trimmed = code.trimmed();
    if (!state_ || busy_ || trimmed.size() != 6)
        co_return;
    QPointer<MenuModel> self(this);
    QPointer<AppState> state = state_;
    setBusy(true);
    QString message;
    auto task = UserAction::run([&]() -> QCoro::Task<void> { message = co_await state->tvApprove(trimmed); });
    const std::optional<ActionFailure> failure = co_await std::move(task);
    if (!self)
        co_return;
    setBusy(false);
    if (failure) {
        Q_EMIT toast(failure->message, true);
    } else {
        Q_EMIT tvApproved();
        Q_EMIT toast(message, false);
    }
}

} // namespace zorvik
