#include "buy_model.h"

#include "destinations.h"
#include "model_context.h"
#include "sharing.h"
#include "user_action.h"

#include "api/api.h"
#include "api/endpoints.h"
#include "app_state/app_state.h"
#include "app_state/url_opener.h"
#include "common/fa.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace zorvik {

using namespace Qt::StringLiterals;

const QString BuyModel::kCannotOpenPayPage =
    u"نشانی صفحه‌ی پرداخت نرسید؛ سفارش را لغو کنید و دوباره ثبت کنید، یا با پشتیبانی تماس بگیرید."_s;

namespace {

const Json kEmptyList = Json::array();

const Json &listOf(const Json *object, const char *key)
{
    const Json *value = object ? json::member(*object, key) : nullptr;
    return value && value->is_array() ? *value : kEmptyList;
}

QString statusOf(const Json &payment)
{
    const Json *status = json::member(payment, "status");
    return status && status->is_string() ? toQString(status->get<std::string>()) : QString();
}

bool isOpen(const QString &status)
{
    return status == "awaiting_receipt"_L1 || status == "review"_L1 || status == "awaiting_payment"_L1;
}

QString idOf(const Json &object)
{
    const Json *id = json::member(object, "id");
    if (!id || id->is_null())
        return {};
    return json::textForm(id);
}

QString textOf(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value && value->is_string() ? toQString(value->get<std::string>()) : QString();
}

// The payment's path: its id percent-encoded as one segment.
QString paymentPath(const Json &payment, const QString &action = {})
{
    return endpoints::payment(idOf(payment), action);
}

// The payment's amount as a whole number of Toman; nothing when the backend
// sent none or no number.
// The most a payment is taken to ask for, in Toman (ten billion, far above
// any plan): a larger figure is a fault, not money to transfer.
constexpr qint64 kMostToman = 10'000'000'000;

// The amount in Toman, when it is money a user could transfer: a number
// (cut toward zero) above zero and within reason; nothing otherwise.
std::optional<qint64> amountOf(const Json &payment)
{
    const Json *amount = json::member(payment, "amount");
    if (!amount || !amount->is_number())
        return std::nullopt;
    const std::optional<qint64> toman = json::wholeNumberOf(amount);
    if (!toman || *toman <= 0 || *toman > kMostToman)
        return std::nullopt;
    return toman;
}

// The same amount in Rial (ten to the Toman; the bound above keeps the
// product well within 64 bits).
std::optional<qint64> rialOf(const Json &payment)
{
    const std::optional<qint64> toman = amountOf(payment);
    return toman ? std::optional<qint64>(*toman * 10) : std::nullopt;
}

std::optional<QString> httpsAddress(const Json &payment)
{
    const QString address = textOf(payment, "pay_url").trimmed();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != "https"_L1 || url.host().isEmpty())
        return std::nullopt;
    return address;
}

} // namespace

// --- Rows ---

QVariant DeviceChip::value(int role) const
{
    switch (Role(role)) {
    case DevicesRole: return devices;
    case LabelRole: return label;
    case SingleRole: return single;
    case SelectedRole: return selected;
    }
    return {};
}

QHash<int, QByteArray> DeviceChip::roleNames()
{
    return {{DevicesRole, "devices"}, {LabelRole, "label"}, {SingleRole, "single"}, {SelectedRole, "selected"}};
}

QVariant PlanTile::value(int role) const
{
    switch (Role(role)) {
    case IdRole: return key;
    case TitleRole: return title;
    case BadgeRole: return badge;
    case MonthlyRole: return monthly;
    case PriceRole: return price;
    case SelectedRole: return selected;
    }
    return {};
}

QHash<int, QByteArray> PlanTile::roleNames()
{
    return {{IdRole, "planId"},       {TitleRole, "title"}, {BadgeRole, "badge"},
            {MonthlyRole, "monthly"}, {PriceRole, "price"}, {SelectedRole, "selected"}};
}

QVariant VolumeTile::value(int role) const
{
    switch (Role(role)) {
    case IdRole: return key;
    case SectionRole: return section;
    case TitleRole: return title;
    case LineRole: return line;
    case PriceRole: return price;
    case SelectedRole: return selected;
    }
    return {};
}

QHash<int, QByteArray> VolumeTile::roleNames()
{
    return {{IdRole, "planId"}, {SectionRole, "section"}, {TitleRole, "title"},
            {LineRole, "line"}, {PriceRole, "price"},     {SelectedRole, "selected"}};
}

QVariant MethodTile::value(int role) const
{
    switch (Role(role)) {
    case MethodRole: return key;
    case TitleRole: return title;
    case LineRole: return line;
    case IconRole: return icon;
    case TintRole: return tint;
    case SelectedRole: return selected;
    }
    return {};
}

QHash<int, QByteArray> MethodTile::roleNames()
{
    return {{MethodRole, "method"}, {TitleRole, "title"}, {LineRole, "line"},
            {IconRole, "iconName"}, {TintRole, "tint"},   {SelectedRole, "selected"}};
}

// --- Construction ---

BuyModel::BuyModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
    attach();
}

BuyModel::BuyModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
    attach();
}

BuyModel::~BuyModel() = default;

void BuyModel::attach()
{
    connect(&pollTimer_, &QTimer::timeout, this, [this] { refreshTask(); });
    if (state_)
        connect(state_, &AppState::changed, this, &BuyModel::update);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                applicationActivated();
        });
    areas_.add([this] { return QVariantList{int(body()), title(), errorText(), disabled_, busy_, checking_}; },
               [this] { Q_EMIT viewChanged(); });
    areas_.add(
        [this] {
            return QVariantList{type_,         typeTabsShown(),  volumeTabLine(), volumeDevicesLine(),
                                renewalNote(), methodsOffered(), payLabel()};
        },
        [this] { Q_EMIT pickerChanged(); });
    areas_.add(
        [this] {
            return QVariantList{paymentKind(), summary(),     amountKnown(), amountRial(),
                                amountToman(), cardNumber(),  cardOwner(),   statusTitle(),
                                statusText(),  statusColor(), statusIcon(),  reviewCancellable()};
        },
        [this] { Q_EMIT paymentChanged(); });
}

void BuyModel::update()
{
    rebuildLists();
    areas_.update();
}

// --- Formatting ---

QString BuyModel::group3(const QString &text)
{
    static const QRegularExpression groups(u"\\B(?=(\\d{3})+(?!\\d))"_s);
    QString out = text;
    return out.replace(groups, u","_s);
}

QString BuyModel::price(qint64 value)
{
    return fa(group3(QString::number(value)));
}

QString BuyModel::gb(const Json *value)
{
    const double v = value && value->is_number() ? value->get<double>() : 0.0;
    if (!std::isfinite(v))
        return fa(qint64(0));
    if (v == std::round(v) && std::fabs(v) < 1e15)
        return fa(qint64(v));
    // Its decimals, never an exponent.
    QString text = QString::number(v, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return fa(text);
}

QString BuyModel::period(qint64 days)
{
    if (days % 30 != 0 || days <= 0)
        return fa(days) + u" روزه"_s;
    const qint64 months = days / 30;
    switch (months) {
    case 1: return u"یک ماهه"_s;
    case 2: return u"دو ماهه"_s;
    case 3: return u"سه ماهه"_s;
    case 6: return u"شش ماهه"_s;
    case 12: return u"یک ساله"_s;
    }
    return fa(months) + u" ماهه"_s;
}

qint64 BuyModel::monthly(qint64 price, qint64 months)
{
    if (months <= 0)
        return price;
    // Half away from zero, to whole thousands.
    return std::llround(double(price) / double(months) / 1000.0) * 1000;
}

QString BuyModel::cardDigits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            out += c;
        else if (u >= 0x06F0 && u <= 0x06F9)
            out += QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            out += QChar(u'0' + (u - 0x0660));
    }
    return out;
}

// --- The catalogue ---

Json BuyModel::groups() const
{
    return catalog_ ? listOf(&*catalog_, "groups") : Json::array();
}

Json BuyModel::volGroups() const
{
    return catalog_ ? listOf(&*catalog_, "volume") : Json::array();
}

Json BuyModel::volPlans() const
{
    Json out = Json::array();
    for (const Json &group : volGroups())
        for (const Json &p : listOf(&group, "plans"))
            if (p.is_object())
                out.push_back(p);
    return out;
}

Json BuyModel::plansFor(qint64 devices) const
{
    for (const Json &group : groups()) {
        const Json *d = json::member(group, "devices");
        if (d && d->is_number_integer() && d->get<qint64>() == devices) {
            Json out = Json::array();
            for (const Json &p : listOf(&group, "plans"))
                if (p.is_object())
                    out.push_back(p);
            return out;
        }
    }
    return Json::array();
}

std::optional<Json> BuyModel::unlimitedPlan() const
{
    for (const Json &p : plansFor(devices_))
        if (idOf(p) == planId_ && !planId_.isEmpty())
            return p;
    return std::nullopt;
}

std::optional<Json> BuyModel::plan() const
{
    if (type_ == "volume"_L1) {
        for (const Json &p : volPlans())
            if (idOf(p) == volPlanId_ && !volPlanId_.isEmpty())
                return p;
        return std::nullopt;
    }
    return unlimitedPlan();
}

qint64 BuyModel::volDevices() const
{
    return catalog_ ? json::wholeNumber(*catalog_, "volume_devices", 3) : 3;
}

QStringList BuyModel::methods() const
{
    QStringList out;
    const Json *offered = catalog_ ? json::member(*catalog_, "methods") : nullptr;
    if (!offered || !offered->is_object())
        return out;
    for (const char *method : {"card", "bitlancer"})
        if (json::isTrue(*offered, method))
            out << QString::fromLatin1(method);
    return out;
}

// --- The frame and the picker ---

bool BuyModel::renewal() const
{
    if (!state_ || !state_->account())
        return false;
    const Account &account = *state_->account();
    return account.active() && !account.isTrial();
}

BuyModel::Body BuyModel::body() const
{
    if (!catalog_)
        return error_ ? Body::LoadError : Body::Loading;
    return payment_ ? Body::Payment : Body::Picker;
}

QString BuyModel::title() const
{
    return renewal() ? u"تمدید اشتراک"_s : u"خرید اشتراک"_s;
}

QString BuyModel::volumeTabLine() const
{
    return u"حجم مشخص • "_s + fa(volDevices()) + u" کاربره"_s;
}

QString BuyModel::volumeDevicesLine() const
{
    return u"همه‌ی پلن‌های حجمی "_s + fa(volDevices()) + u" کاربر هم‌زمان دارند."_s;
}

QString BuyModel::renewalNote() const
{
    if (!renewal())
        return {};
    if (type_ == "volume"_L1)
        return u"با خرید پلن حجمی، زمان و حجم از همین لحظه از نو شروع می‌شود و باقی‌مانده‌ی اشتراک فعلی حذف می‌شود."_s;
    if (state_->account()->isVolume())
        return u"با خرید اشتراک نامحدود، اشتراک حجمی فعلی شما با آن جایگزین می‌شود و از همین لحظه شروع می‌شود."_s;
    return u"روزهای جدید به روزهای باقی‌مانده‌ی اشتراک فعلی شما اضافه می‌شود."_s;
}

QString BuyModel::payLabel() const
{
    const std::optional<Json> chosen = plan();
    if (!chosen || methods().isEmpty())
        return {};
    return u"پرداخت "_s + price(json::wholeNumber(*chosen, "price")) + u" تومان"_s;
}

void BuyModel::rebuildLists()
{
    QList<DeviceChip> chips;
    QList<PlanTile> tiles;
    QList<VolumeTile> volume;
    QList<MethodTile> methodRows;
    if (catalog_ && !payment_) {
        for (const Json &group : groups()) {
            const Json *d = json::member(group, "devices");
            if (!d || !d->is_number_integer())
                continue;
            DeviceChip chip;
            chip.devices = int(d->get<qint64>());
            chip.key = QString::number(chip.devices);
            chip.label = fa(qint64(chip.devices)) + u" کاربره"_s;
            chip.single = chip.devices == 1;
            chip.selected = chip.devices == devices_;
            chips << chip;
        }
        for (const Json &p : plansFor(devices_)) {
            PlanTile tile;
            tile.key = idOf(p);
            const qint64 months = json::wholeNumber(p, "months");
            const qint64 amount = json::wholeNumber(p, "price");
            tile.title = fa(months) + u" ماهه"_s;
            const qint64 discount = json::wholeNumber(p, "discount_percent");
            if (discount > 0)
                tile.badge = u"٪"_s + fa(discount) + u" تخفیف"_s;
            if (months > 1)
                tile.monthly = u"ماهی "_s + price(monthly(amount, months)) + u" تومان"_s;
            tile.price = price(amount);
            tile.selected = !planId_.isEmpty() && tile.key == planId_;
            tiles << tile;
        }
        for (const Json &group : volGroups()) {
            const QString section = u"پلن‌های "_s + period(json::wholeNumber(group, "days"));
            bool first = true;
            for (const Json &p : listOf(&group, "plans")) {
                if (!p.is_object())
                    continue;
                VolumeTile tile;
                tile.key = idOf(p);
                tile.section = first ? section : QString();
                first = false;
                tile.title = gb(json::member(p, "gb")) + u" گیگ"_s;
                tile.line = fa(json::wholeNumber(p, "days")) + u" روز • "_s
                    + fa(json::wholeNumber(p, "devices", volDevices())) + u" کاربره"_s;
                tile.price = price(json::wholeNumber(p, "price"));
                tile.selected = !volPlanId_.isEmpty() && tile.key == volPlanId_;
                volume << tile;
            }
        }
        for (const QString &m : methods()) {
            MethodTile tile;
            tile.key = m;
            if (m == "card"_L1) {
                tile.title = u"کارت به کارت"_s;
                tile.line =
                    u"واریز به کارت؛ بدون نیاز به رسید، فعال‌سازی خودکار"_s;
                tile.icon = u"credit_card"_s;
                tile.tint = u"#22D3EE"_s;
            } else {
                tile.title = u"پرداخت آنلاین (بیت‌لنسر)"_s;
                tile.line =
                    u"پرداخت در سایت بیت‌لنسر؛ فعال‌سازی خودکار و فوری"_s;
                tile.icon = u"currency_bitcoin"_s;
                tile.tint = u"#FFB020"_s;
            }
            tile.selected = m == method_;
            methodRows << tile;
        }
    }
    chips_.assign(chips);
    planTiles_.assign(tiles);
    volumeTiles_.assign(volume);
    methodTiles_.assign(methodRows);
}

// --- Loading ---

void BuyModel::load()
{
    loadTask();
}

QCoro::Task<void> BuyModel::loadTask()
{
    if (!state_)
        co_return;
    QPointer<BuyModel> self(this);
    error_.reset();
    update();
    // Both at once; then each awaited.
    Api &api = state_->api();
    auto plansRequest = api.get(endpoints::plans);
    auto paymentsRequest = api.get(endpoints::payments);
    Json plans, payments;
    std::optional<ApiException> failure;
    try {
        plans = co_await std::move(plansRequest);
    } catch (const ApiException &e) {
        failure = e;
    }
    try {
        payments = co_await std::move(paymentsRequest);
    } catch (const ApiException &e) {
        if (!failure)
            failure = e;
    }
    if (!self)
        co_return;
    if (failure) {
        disabled_ = failure->code == "disabled"_L1;
        error_ = failure->message;
        update();
        co_return;
    }
    std::optional<Json> open;
    for (const Json &p : listOf(&payments, "payments"))
        if (p.is_object() && isOpen(statusOf(p))) {
            open = p;
            break;
        }

    catalog_ = plans.is_object() ? plans : Json::object();
    disabled_ = false;
    // The current count when a group has exactly it; else the first group.
    const Json *currentValue = json::member(*catalog_, "current_devices");
    const double current = currentValue && currentValue->is_number() ? currentValue->get<double>() : 1.0;
    devices_ = 1;
    bool matched = false;
    for (const Json &group : groups()) {
        const Json *d = json::member(group, "devices");
        if (d && d->is_number_integer() && double(d->get<qint64>()) == current) {
            devices_ = d->get<qint64>();
            matched = true;
            break;
        }
    }
    if (!matched) {
        for (const Json &group : groups()) {
            const Json *d = json::member(group, "devices");
            if (d && d->is_number_integer()) {
                devices_ = d->get<qint64>();
                break;
            }
        }
    }
    const Json unlimited = plansFor(devices_);
    planId_ = unlimited.empty() ? QString() : idOf(unlimited.front());
    const Json volume = volPlans();
    volPlanId_ = volume.empty() ? QString() : idOf(volume.front());
    type_ = textOf(*catalog_, "current_type") == "volume"_L1 && !volume.empty() ? u"volume"_s : u"unlimited"_s;
    const QStringList offered = methods();
    method_ = offered.isEmpty() ? QString() : offered.front();
    setPayment(open);
}

// --- Choices ---

void BuyModel::selectType(const QString &type)
{
    if (type != "unlimited"_L1 && type != "volume"_L1)
        return;
    type_ = type;
    update();
}

void BuyModel::selectDevices(int devices)
{
    // The duration picked stays when the new group offers it.
    const std::optional<Json> before = unlimitedPlan();
    const std::optional<qint64> months = before ? std::optional(json::wholeNumber(*before, "months")) : std::nullopt;
    devices_ = devices;
    const Json offered = plansFor(devices_);
    planId_.clear();
    if (months)
        for (const Json &p : offered)
            if (json::wholeNumber(p, "months") == *months) {
                planId_ = idOf(p);
                break;
            }
    if (planId_.isEmpty() && !offered.empty())
        planId_ = idOf(offered.front());
    update();
}

void BuyModel::selectPlan(const QString &id)
{
    planId_ = id;
    update();
}

void BuyModel::selectVolumePlan(const QString &id)
{
    volPlanId_ = id;
    update();
}

void BuyModel::selectMethod(const QString &method)
{
    if (!methods().contains(method))
        return;
    method_ = method;
    update();
}

// --- The payment ---

void BuyModel::setPollIntervals(std::chrono::milliseconds awaitingReceipt, std::chrono::milliseconds others)
{
    receiptInterval_ = awaitingReceipt;
    otherInterval_ = others;
    if (payment_)
        setPayment(payment_);
}

void BuyModel::setPayment(std::optional<Json> payment)
{
    payment_ = std::move(payment);
    pollTimer_.stop();
    if (payment_) {
        const QString status = statusOf(*payment_);
        if (isOpen(status)) {
            pollTimer_.setInterval(status == "awaiting_receipt"_L1 ? receiptInterval_ : otherInterval_);
            pollTimer_.start();
        }
    }
    update();
}

void BuyModel::create()
{
    createTask();
}

QCoro::Task<void> BuyModel::createTask()
{
    const std::optional<Json> chosen = plan();
    if (!state_ || !chosen || method_.isEmpty() || busy_ || payment_)
        co_return;
    QPointer<BuyModel> self(this);
    busy_ = true;
    update();
    Json body = Json::object();
    body["plan_id"] = toStdString(idOf(*chosen));
    body["method"] = toStdString(method_);
    std::optional<ActionFailure> failure;
    Json response;
    try {
        response = co_await state_->api().post(endpoints::payments, body);
    } catch (const ApiException &) {
        failure = UserAction::current();
    }
    if (!self)
        co_return;
    busy_ = false;
    const Json *created = json::member(response, "payment");
    if (!failure && (!created || !created->is_object()))
        failure = ActionFailure{UserAction::kFailed, {}};
    if (failure) {
        update();
        Q_EMIT toast(failure->message, true);
        co_return;
    }
    setPayment(*created);
    if (textOf(*created, "method") == "bitlancer"_L1) {
        // The payment page at once, when there is a safe one to open;
        // otherwise its button in the view says why not.
        if (const std::optional<QString> address = httpsAddress(*created)) {
            if (const auto opened = UserAction::runNow([&] { AppState::openUrl(*address); }))
                Q_EMIT toast(opened->message, true);
        }
    }
}

void BuyModel::refresh()
{
    refreshTask(true);
}

void BuyModel::applicationActivated()
{
    if (payment_)
        refreshTask();
}

QCoro::Task<void> BuyModel::refreshTask(bool pressed)
{
    // Polls one at a time: a tick or a resume while one runs (or while the
    // user's own check runs) is skipped. A press is one at a time too.
    if (!state_ || !payment_ || checking_ || (!pressed && refreshing_))
        co_return;
    QPointer<BuyModel> self(this);
    QPointer<AppState> state = state_;
    const Json shown = *payment_;
    const quint64 ticket = ++asked_;
    bool &running = pressed ? checking_ : refreshing_;
    running = true;
    if (pressed)
        update();
    Json response;
    int failed = -1;
    std::optional<ActionFailure> failure;
    try {
        response = co_await state_->api().get(paymentPath(shown));
    } catch (const ApiException &e) {
        failed = e.status;
        failure = UserAction::current();
    }
    if (!self)
        co_return;
    running = false;
    if (pressed)
        update();
    if (failed == 404) {
        // Gone from the backend: nothing left to follow.
        pollTimer_.stop();
        co_return;
    }
    if (failed == 401 || failed == 403) {
        // The sign-in is no longer accepted: the account check signs out.
        pollTimer_.stop();
        if (state)
            state->refreshMe(); // started, not waited for
        co_return;
    }
    if (failed >= 0) {
        // The next tick tries again; a press says why nothing came.
        if (pressed && failure && payment_ && idOf(*payment_) == idOf(shown))
            Q_EMIT toast(failure->message, true);
        co_return;
    }
    const Json *account = json::member(response, "account");
    if (account && account->is_object() && state)
        state->updateAccount(*account);
    const Json *next = json::member(response, "payment");
    if (!next || !next->is_object())
        co_return;
    if (applyAnswer(ticket, shown, *next) && statusOf(*next) == "paid"_L1)
        paidArrived(account && account->is_object());
}

bool BuyModel::applyAnswer(quint64 ticket, const Json &shown, const Json &next, bool sameStatusToo)
{
    // Only an answer about what is still on screen, newer than the answer
    // shown; never an open status over a closed one, nothing over paid.
    if (!payment_ || idOf(*payment_) != idOf(shown) || idOf(next) != idOf(shown))
        return false;
    if (ticket < answered_)
        return false;
    const QString now = statusOf(*payment_);
    const QString status = statusOf(next);
    if (now == "paid"_L1 && status != "paid"_L1)
        return false;
    if (isOpen(status) && !isOpen(now))
        return false;
    answered_ = ticket;
    if (status == now && !sameStatusToo)
        return false;
    setPayment(next);
    return true;
}

void BuyModel::paidArrived(bool accountCame)
{
    // The home screen shows the new subscription at once.
    if (!accountCame && state_)
        state_->refreshMe(); // started, not waited for
}

void BuyModel::cancel()
{
    if (!payment_ || cancelling_)
        return;
    const Json &p = *payment_;
    if (textOf(p, "method") == "card"_L1 && statusOf(p) == "review"_L1) {
        Q_EMIT confirmCancelWanted();
        return;
    }
    cancelTask(false);
}

void BuyModel::answerCancel(bool confirmed)
{
    if (confirmed)
        cancelTask(true);
}

QCoro::Task<void> BuyModel::cancelTask(bool confirmed)
{
    if (!state_ || !payment_ || cancelling_)
        co_return;
    QPointer<BuyModel> self(this);
    Json shown = *payment_;
    cancelling_ = true;
    const auto finish = [&] {
        if (self)
            cancelling_ = false;
    };
    if (confirmed) {
        // It may have been settled while the question was open.
        const quint64 ticket = ++asked_;
        try {
            const Json response = co_await state_->api().get(paymentPath(shown));
            if (!self)
                co_return;
            const Json *now = json::member(response, "payment");
            if (now && now->is_object() && idOf(*now) == idOf(shown)) {
                const Json *account = json::member(response, "account");
                if (account && account->is_object())
                    state_->updateAccount(*account);
                if (!isOpen(statusOf(*now))) {
                    finish();
                    if (applyAnswer(ticket, shown, *now) && statusOf(*now) == "paid"_L1)
                        paidArrived(account && account->is_object());
                    co_return;
                }
                shown = *now;
            }
        } catch (const ApiException &) {
            // Cancelled as asked.
        }
        if (!self)
            co_return;
    }
    std::optional<ActionFailure> failure;
    const QString status = statusOf(shown);
    if (isOpen(status) && (status != "review"_L1 || confirmed)) {
        try {
            co_await state_->api().post(paymentPath(shown, u"cancel"_s), Json::object());
        } catch (const ApiException &) {
            failure = UserAction::current();
        }
    }
    if (!self)
        co_return;
    finish();
    if (!payment_ || idOf(*payment_) != idOf(shown))
        co_return;
    // Settled while the cancel was on its way (paid on the site, say): the
    // backend's newer word stays on screen, not a pay button.
    const QString now = statusOf(*payment_);
    if (now == "paid"_L1 || now == "error"_L1)
        co_return;
    setPayment(std::nullopt);
    if (failure)
        Q_EMIT toast(failure->message, true);
}

void BuyModel::claimPaid()
{
    claimTask();
}

QCoro::Task<void> BuyModel::claimTask()
{
    if (!state_ || !payment_ || busy_)
        co_return;
    QPointer<BuyModel> self(this);
    const Json shown = *payment_;
    const quint64 ticket = ++asked_;
    busy_ = true;
    update();
    std::optional<ActionFailure> failure;
    Json response;
    try {
        response = co_await state_->api().post(paymentPath(shown, u"paid"_s), Json::object());
    } catch (const ApiException &) {
        failure = UserAction::current();
    }
    if (!self)
        co_return;
    busy_ = false;
    const Json *next = json::member(response, "payment");
    if (failure) {
        update();
        Q_EMIT toast(failure->message, true);
        co_return;
    }
    if (next && next->is_object()) {
        if (applyAnswer(ticket, shown, *next, true) && statusOf(*next) == "paid"_L1)
            paidArrived(false);
        update();
        co_return;
    }
    update();
}

void BuyModel::copy(const QString &text, const QString &message)
{
    if (Sharing::copy(text))
        Q_EMIT toast(message, false);
}

void BuyModel::copyAmount()
{
    if (!payment_)
        return;
    if (const std::optional<qint64> rial = rialOf(*payment_))
        copy(QString::number(*rial), u"مبلغ (ریال) کپی شد."_s);
}

void BuyModel::copyCardNumber()
{
    if (payment_)
        copy(cardDigits(textOf(*payment_, "card_number")), u"شماره کارت کپی شد."_s);
}

void BuyModel::openPayPage()
{
    if (!payment_)
        return;
    const std::optional<QString> address = httpsAddress(*payment_);
    if (!address) {
        Q_EMIT toast(kCannotOpenPayPage, true);
        return;
    }
    if (const auto failure = UserAction::runNow([&] { AppState::openUrl(*address); }))
        Q_EMIT toast(failure->message, true);
}

void BuyModel::openSupport()
{
    if (QPointer<AppState> state = state_)
        UserAction::withToast(this, [state]() -> QCoro::Task<void> {
            if (state)
                co_await Destinations::openSupport(*state);
        });
}

void BuyModel::openBuyBot()
{
    if (QPointer<AppState> state = state_)
        UserAction::withToast(this, [state]() -> QCoro::Task<void> {
            if (state)
                co_await state->openBuyBot();
        });
}

// --- The payment view ---

QString BuyModel::paymentKind() const
{
    if (!payment_)
        return {};
    QString status = statusOf(*payment_);
    for (const char *known : {"awaiting_receipt", "review", "awaiting_payment", "paid", "rejected", "error"})
        if (status == QLatin1String(known))
            return status;
    return u"other"_s;
}

QString BuyModel::summary() const
{
    if (!payment_)
        return {};
    const Json &p = *payment_;
    const qint64 days = json::wholeNumber(p, "days");
    const QString devices = fa(json::wholeNumber(p, "devices"));
    if (textOf(p, "plan_type") == "volume"_L1)
        return u"اشتراک حجمی "_s + gb(json::member(p, "gb")) + u" گیگ • "_s + fa(days) + u" روز • "_s + devices
            + u" کاربره"_s;
    // Under a month it is counted in days, never as "0 months".
    const QString length = days >= 30 ? fa(days / 30) + u" ماهه"_s : fa(days) + u" روزه"_s;
    return u"اشتراک "_s + length + u" • "_s + devices + u" کاربره • حجم نامحدود"_s;
}

bool BuyModel::amountKnown() const
{
    return payment_ && amountOf(*payment_).has_value();
}

QString BuyModel::amountRial() const
{
    const std::optional<qint64> rial = payment_ ? rialOf(*payment_) : std::nullopt;
    return rial ? price(*rial) + u" ریال"_s : QString();
}

QString BuyModel::amountToman() const
{
    const std::optional<qint64> amount = payment_ ? amountOf(*payment_) : std::nullopt;
    return amount ? u"معادل "_s + price(*amount) + u" تومان"_s : QString();
}

QString BuyModel::cardNumber() const
{
    return payment_ ? fa(textOf(*payment_, "card_number")) : QString();
}

QString BuyModel::cardOwner() const
{
    if (!payment_)
        return {};
    const QString owner = textOf(*payment_, "card_owner").trimmed();
    return u"به نام: "_s + (owner.isEmpty() ? u"-"_s : owner);
}

QString BuyModel::statusTitle() const
{
    const QString kind = paymentKind();
    const Json p = payment_.value_or(Json::object());
    if (kind == "review"_L1)
        return json::isTrue(p, "claimed") ? u"در حال تأیید واریز"_s : u"پرداخت شما در حال بررسی است"_s;
    if (kind == "awaiting_payment"_L1)
        return u"در انتظار پرداخت"_s;
    if (kind == "paid"_L1)
        return u"اشتراک شما فعال شد"_s;
    if (kind == "rejected"_L1)
        return u"پرداخت تأیید نشد"_s;
    if (kind == "error"_L1)
        return u"پرداخت ثبت شد ولی فعال‌سازی انجام نشد"_s;
    if (kind == "other"_L1) {
        const QString how = textOf(p, "status_text");
        return u"این سفارش "_s + (how.isEmpty() ? u"بسته شد"_s : how);
    }
    return {};
}

QString BuyModel::statusText() const
{
    const QString kind = paymentKind();
    const Json p = payment_.value_or(Json::object());
    if (kind == "review"_L1)
        return json::isTrue(p, "claimed")
            ? u"به محض رسیدن مبلغ به حساب، اشتراک شما خودکار فعال می‌شود؛ معمولاً کمتر از چند دقیقه. اگر طول بکشد، پشتیبانی دستی بررسی و فعال می‌کند. می‌توانید این صفحه را ببندید."_s
            : u"به محض تأیید، اشتراک شما خودکار فعال می‌شود. می‌توانید این صفحه را ببندید."_s;
    if (kind == "awaiting_payment"_L1) {
        const std::optional<qint64> amount = amountOf(p);
        const QString what = amount ? u"پرداخت "_s + price(*amount) + u" تومان را"_s : u"پرداخت را"_s;
        return what
            + u" در صفحه‌ی بیت‌لنسر کامل کنید. بعد از پرداخت، اشتراک خودکار فعال می‌شود و همین صفحه به‌روز می‌شود."_s;
    }
    if (kind == "paid"_L1) {
        if (!state_ || !state_->account())
            return u"پرداخت تأیید شد."_s;
        const Account &account = *state_->account();
        return u"پرداخت تأیید شد. "_s + account.remainingText() + u" • "_s + fa(account.maxDevices()) + u" کاربره"_s;
    }
    if (kind == "rejected"_L1)
        return textOf(p, "reject_reason")
            + u"\nاگر واریز کرده‌اید با پشتیبانی تماس بگیرید."_s;
    if (kind == "error"_L1)
        return u"نگران نباشید؛ پرداخت شما ثبت شده و پشتیبانی به‌زودی اشتراک را فعال می‌کند. کد پیگیری: "_s
            + fa(idOf(p));
    if (kind == "other"_L1)
        return u"یک سفارش جدید ثبت کنید."_s;
    return {};
}

QString BuyModel::statusColor() const
{
    const QString kind = paymentKind();
    if (kind == "review"_L1)
        return u"#F59E0B"_s;
    if (kind == "awaiting_payment"_L1)
        return u"#FFB020"_s;
    if (kind == "paid"_L1)
        return u"#22C55E"_s;
    if (kind == "rejected"_L1 || kind == "error"_L1)
        return u"#F43F5E"_s;
    if (kind == "other"_L1)
        return u"#8A97B8"_s;
    return u"#22D3EE"_s;
}

QString BuyModel::statusIcon() const
{
    const QString kind = paymentKind();
    if (kind == "review"_L1)
        return u"hourglass_top"_s;
    if (kind == "awaiting_payment"_L1)
        return u"currency_bitcoin"_s;
    if (kind == "paid"_L1)
        return u"verified"_s;
    if (kind == "rejected"_L1)
        return u"cancel"_s;
    if (kind == "error"_L1)
        return u"error"_s;
    if (kind == "other"_L1)
        return u"timer_off"_s;
    return {};
}

bool BuyModel::reviewCancellable() const
{
    return payment_ && statusOf(*payment_) == "review"_L1 && textOf(*payment_, "method") == "card"_L1
        && json::isTrue(*payment_, "claimed");
}

} // namespace zorvik
