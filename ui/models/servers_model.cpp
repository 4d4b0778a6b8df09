/*
 * Turns AppState's server groups and the VPN controller's state into the rows of the servers
 * sheet, and measures latency for them. Input from the view, changes in either source and latency
 * results lead to update(), which rebuilds the rows and then announces the changed areas. open()
 * resets the sheet and starts reload(), which loads the servers and goes on to pingAll(); that
 * fills results_ from the real test or from TCP timing. The coroutines hold a QPointer to the
 * model, since it may be destroyed while they wait.
 */
#include "servers_model.h"

#include "api/api.h"
#include "api/endpoints.h"
#include "api/api_exception.h"
#include "app_state/app_state.h"
#include "common/fa.h"
#include "common/latency.h"
#include "model_context.h"
#include "vpn/vpn_controller.h"

#include <algorithm>
#include <vector>

namespace zorvik {

using VpnState = VpnController::VpnState;

namespace {
// The automatic choice is kept as a server id of its own, one per tab, in the same place as a real
// server's id; smartSelected() compares against it.
QString smartIdOf(bool fanous)
{
    return fanous ? QStringLiteral("fsmart") : QStringLiteral("smart");
}

} // namespace

QVariant ServerRow::value(int role) const
{
    switch (Role(role)) {
    case KindRole: return kind == Group ? QStringLiteral("group") : QStringLiteral("server");
    case CountryRole: return country;
    case CountryNameRole: return countryName;
    case SubtitleRole: return subtitle;
    case OpenRole: return open;
    case AllLockedRole: return allLocked;
    case HasSelectedRole: return hasSelected;
    case FirstRole: return first;
    case LastRole: return last;
    case PingKindRole: return pingKind;
    case PingTextRole: return pingText;
    case PingClassRole: return pingClass;
    case ServerIdRole: return serverId;
    case NameRole: return name;
    case DescRole: return desc;
    case LockedRole: return locked;
    case SelectedRole: return selected;
    case FavoriteRole: return favorite;
    }
    // A role outside the enum, such as Qt::DisplayRole, gives an invalid QVariant.
    return {};
}

// QML delegates bind to these names as text, so a renamed one fails at run time, not at compile
// time. A new role needs an entry here and a case in value().
QHash<int, QByteArray> ServerRow::roleNames()
{
    return {
        {KindRole, "kind"},
        {CountryRole, "country"},
        {CountryNameRole, "countryName"},
        {SubtitleRole, "subtitle"},
        {OpenRole, "open"},
        {AllLockedRole, "allLocked"},
        {HasSelectedRole, "hasSelected"},
        {FirstRole, "first"},
        {LastRole, "last"},
        {PingKindRole, "pingKind"},
        {PingTextRole, "pingText"},
        {PingClassRole, "pingClass"},
        {ServerIdRole, "serverId"},
        {NameRole, "name"},
        {DescRole, "desc"},
        {LockedRole, "locked"},
        {SelectedRole, "selected"},
        {FavoriteRole, "favorite"},
    };
}

ServersModel::ServersModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
    , vpn_(ModelContext::vpn())
{
    // The areas and the timer are set up before the first update(), which uses both.
    attach();
    // ModelContext may have nothing to give, so each source is connected only when it is there;
    // the other methods check for null as well.
    if (state_)
        connect(state_, &AppState::changed, this, &ServersModel::update);
    if (vpn_)
        connect(vpn_, &VpnController::changed, this, &ServersModel::update);
    update();
}

ServersModel::ServersModel(AppState &state, VpnController &vpn, QObject *parent)
    : QObject(parent)
    , state_(&state)
    , vpn_(&vpn)
{
    attach();
    connect(state_, &AppState::changed, this, &ServersModel::update);
    connect(vpn_, &VpnController::changed, this, &ServersModel::update);
    update();
}

void ServersModel::attach()
{
    updateTimer_.setSingleShot(true);
    updateTimer_.setInterval(0);
    connect(&updateTimer_, &QTimer::timeout, this, &ServersModel::update);
    // Each area pairs a snapshot of values with the signal that announces them. A property added
    // to one of these signals needs its value, or what it derives from, in the matching list, or
    // its change goes unannounced.
    areas_.add(
        [this] {
            return QVariantList{fanousTab_,  query_,          favouritesOnly_, loading_,
                                showSmart(), smartSelected(), showSpinner(),   emptyText()};
        },
        [this] { Q_EMIT viewChanged(); });
    areas_.add(
        [this] {
            return QVariantList{pingingAll_, progressDone(), progressTotal()};
        },
        [this] { Q_EMIT progressChanged(); });
    areas_.add([this] { return QVariantList{otherVpnWarning(), tunnelUp()}; }, [this] { Q_EMIT tunnelChanged(); });
}

ServersModel::~ServersModel()
{
    // Destroying the model counts as closing the sheet, so a test in progress is stopped here too.
    closed();
}

void ServersModel::setFanousTab(bool value)
{
    if (fanousTab_ == value)
        return;
    fanousTab_ = value;
    update();
}

void ServersModel::setQuery(const QString &value)
{
    if (query_ == value)
        return;
    query_ = value;
    update();
}

void ServersModel::setFavouritesOnly(bool value)
{
    if (favouritesOnly_ == value)
        return;
    favouritesOnly_ = value;
    update();
}

bool ServersModel::tunnelUp() const
{
    // Every state but Disconnected counts as up, not just Connected.
    return vpn_ && vpn_->state() != VpnState::Disconnected;
}

bool ServersModel::otherVpnWarning() const
{
    return otherVpn_ && !tunnelUp();
}

// Works on copies: each group keeps only its matching servers, and a group left with none is
// dropped. Callers can therefore rely on every returned group having at least one server.
QList<CountryGroup> ServersModel::filtered() const
{
    QList<CountryGroup> out;
    if (!state_)
        return out;
    const QString q = query_.trimmed().toLower();
    const QStringList favourites = state_->favorites();
    for (const CountryGroup &group : fanousTab_ ? state_->fanousGroups() : state_->groups()) {
        CountryGroup kept = group;
        kept.servers.clear();
        for (const Server &server : group.servers) {
            if (favouritesOnly_ && !favourites.contains(server.id))
                continue;
            // Most fields match on any part, but the country code has to equal the whole query:
            // "de" finds the group DE by its code, while "d" finds it only through one of the
            // other texts.
            const bool match = q.isEmpty() || server.name.toLower().contains(q) || server.desc.toLower().contains(q)
                || group.countryName.contains(q) || group.country.toLower() == q;
            if (match)
                kept.servers.append(server);
        }
        if (!kept.servers.isEmpty())
            out.append(kept);
    }
    return out;
}

// A search, the favourites filter or a lone group opens groups whatever expanded_ holds, so
// matches are not hidden under a closed head. filteredCount is the number of groups filtered()
// returned.
bool ServersModel::isOpen(const CountryGroup &group, int filteredCount) const
{
    return !query_.trimmed().isEmpty() || favouritesOnly_ || filteredCount == 1 || expanded_.contains(group.country);
}

// Open means unlocked here, not expanded. Both tabs are gathered whichever one is showing, because
// a latency test and its progress strip cover them together.
QList<Server> ServersModel::openServers() const
{
    QList<Server> out;
    if (!state_)
        return out;
    for (const auto *groups : {&state_->groups(), &state_->fanousGroups()})
        for (const CountryGroup &group : *groups)
            for (const Server &server : group.servers)
                if (!server.locked)
                    out.append(server);
    return out;
}

// Unlike openServers(), this looks at the current tab alone.
bool ServersModel::hasOpen() const
{
    if (!state_)
        return false;
    for (const CountryGroup &group : fanousTab_ ? state_->fanousGroups() : state_->groups())
        for (const Server &server : group.servers)
            if (!server.locked)
                return true;
    return false;
}

ServersModel::Label ServersModel::pingLabel(const QString &serverId) const
{
    if (!vpn_)
        return {};
    switch (vpn_->state()) {
    case VpnState::Disconnected: {
        // While disconnected the stored results count. A server without one is being measured if a
        // test runs and blank otherwise; a stored failure is still a value.
        const auto it = results_.find(serverId);
        if (it == results_.end())
            return pingingAll_ ? Label{Label::Measuring, 0} : Label{};
        return {Label::Value, *it};
    }
    case VpnState::Connected:
        // While connected only the current server has a figure, taken from the controller.
        // results_ is left untouched, so the stored figures can show again after disconnecting.
        if (vpn_->serverId() == serverId && vpn_->pingMs())
            return {Label::Value, *vpn_->pingMs()};
        return {};
    default: return {};
    }
}

ServersModel::Label ServersModel::groupPingLabel(const CountryGroup &group) const
{
    QList<Server> open;
    for (const Server &server : group.servers)
        if (!server.locked)
            open.append(server);
    if (!vpn_)
        return {};
    if (vpn_->state() == VpnState::Disconnected) {
        std::optional<int> best;
        QString bestId;
        for (const Server &server : open) {
            const auto it = results_.find(server.id);
            // Zero and negative results are failures and cannot win: of 120, -1 and 85 the group
            // shows 85.
            if (it != results_.end() && *it > 0 && (!best || *it < *best)) {
                best = *it;
                bestId = server.id;
            }
        }
        if (best)
            return pingLabel(bestId);
        if (open.isEmpty())
            return {};
        // Nothing has answered yet. The first server still without a result speaks for the group,
        // so the head shows measuring during a test and does not report a failure too early.
        for (const Server &server : open)
            if (!results_.contains(server.id))
                return pingLabel(server.id);
        // Every open server has a result and none is positive, so the first one's failure stands
        // for the group.
        return pingLabel(open.first().id);
    }
    // With the tunnel up, only a group holding the current server can show a figure.
    for (const Server &server : open)
        if (vpn_->serverId() == server.id)
            return pingLabel(server.id);
    return {};
}

QString ServersModel::labelText(int value)
{
    // Failures are stored as values below 1, such as the -1 from pingAll(), and read as cut off
    // instead of as a time.
    return value < 1 ? QStringLiteral("قطع") : fa(QString::number(value)) + QStringLiteral("ms");
}

int ServersModel::labelClass(int value)
{
    return latency::classify(value);
}

// For the first two kinds the text and class keep the row's defaults; they carry meaning only when
// pingKind is "value".
void ServersModel::setLabel(ServerRow &row, Label label)
{
    switch (label.kind) {
    case Label::None: row.pingKind = QStringLiteral("none"); return;
    case Label::Measuring: row.pingKind = QStringLiteral("measuring"); return;
    case Label::Value: break;
    }
    row.pingKind = QStringLiteral("value");
    row.pingText = labelText(label.value);
    row.pingClass = labelClass(label.value);
}

QList<ServerRow> ServersModel::buildRows() const
{
    QList<ServerRow> out;
    if (!state_)
        return out;
    const QList<CountryGroup> groups = filtered();
    const QStringList favourites = state_->favorites();
    const QString chosen = state_->serverId();
    for (const CountryGroup &group : groups) {
        // These flags and the count below cover the servers that passed the filter, not the whole
        // group. Starting from true is sound because filtered() returns no empty group.
        bool allLocked = true;
        bool hasSelected = false;
        for (const Server &server : group.servers) {
            allLocked = allLocked && server.locked;
            hasSelected = hasSelected || server.id == chosen;
        }
        const bool open = isOpen(group, int(groups.size()));
        const QString count = fa(qint64(group.servers.size()));
        ServerRow head;
        // The "g:" and "s:" prefixes keep heads and servers apart in the keyed list.
        head.key = QStringLiteral("g:") + group.country;
        head.kind = ServerRow::Group;
        head.country = group.country;
        head.countryName = group.countryName;
        head.subtitle = allLocked ? count + QStringLiteral(" سرور · غیرفعال") : count + QStringLiteral(" سرور");
        head.open = open;
        head.allLocked = allLocked;
        head.hasSelected = hasSelected;
        head.first = out.isEmpty();
        // A closed head ends its own card; under an open one the last server does.
        head.last = !open;
        // An open group's servers carry their own labels, so its head stays at "none".
        if (!open)
            setLabel(head, groupPingLabel(group));
        out.append(head);
        if (!open)
            continue;
        for (qsizetype i = 0; i < group.servers.size(); ++i) {
            const Server &server = group.servers.at(i);
            ServerRow line;
            // The country is part of the key so that one id listed under two countries still gives
            // two distinct rows.
            line.key = QStringLiteral("s:") + group.country + QLatin1Char('/') + server.id;
            line.kind = ServerRow::Line;
            line.country = group.country;
            line.hasSelected = hasSelected;
            line.last = i == group.servers.size() - 1;
            line.serverId = server.id;
            line.name = server.name;
            line.desc = server.desc;
            line.locked = server.locked;
            line.selected = server.id == chosen;
            line.favorite = favourites.contains(server.id);
            if (!server.locked)
                setLabel(line, pingLabel(server.id));
            out.append(line);
        }
    }
    return out;
}

void ServersModel::update()
{
    // This rebuild already covers whatever a scheduled one would have shown, so the pending one is
    // cancelled.
    updateTimer_.stop();
    // A closed sheet draws nothing: its rows wait for the next opening.
    if (shown_)
        rows_.assign(buildRows());
    // Runs even for a closed sheet, and after the rows, so that a handler of these signals finds
    // the new rows in place.
    areas_.update();
}

void ServersModel::scheduleUpdate()
{
    // A running timer is left alone, since starting it again would restart it and push the redraw
    // back.
    if (!updateTimer_.isActive())
        updateTimer_.start();
}

bool ServersModel::showSmart() const
{
    return !favouritesOnly_ && hasOpen();
}

bool ServersModel::smartSelected() const
{
    return state_ && state_->serverId() == smartIdOf(fanousTab_);
}

bool ServersModel::showSpinner() const
{
    // Reloading over groups that are already there shows no spinner; only an empty tab does.
    return loading_ && state_ && (fanousTab_ ? state_->fanousGroups() : state_->groups()).isEmpty();
}

QString ServersModel::emptyText() const
{
    if (!filtered().isEmpty())
        return QString();
    if (favouritesOnly_)
        return QStringLiteral(
            "هنوز سروری را به علاقه‌مندی‌ها اضافه نکرده‌اید.");
    // This looks at the unfiltered groups, so a search without matches in a filled tab goes on to
    // the general message.
    if (fanousTab_ && state_ && state_->fanousGroups().isEmpty())
        return QStringLiteral("فعلاً سرور فانوسی فعال نیست.");
    return QStringLiteral("سروری پیدا نشد.");
}

int ServersModel::progressTotal() const
{
    return int(openServers().size());
}

int ServersModel::progressDone() const
{
    // Only the servers the strip counts: results for locked servers the
    // backend still lists for the test do not advance it.
    int done = 0;
    for (const Server &server : openServers())
        done += results_.contains(server.id) ? 1 : 0;
    return done;
}

QString ServersModel::progressText() const
{
    return fa(QStringLiteral("%1 از %2").arg(progressDone()).arg(progressTotal()));
}

void ServersModel::open()
{
    // Every opening starts as a new sheet.
    shown_ = true;
    // The sheet starts on this tab, and reload() leaves it again if a successful load brings no
    // groups for it.
    fanousTab_ = true;
    query_.clear();
    favouritesOnly_ = false;
    expanded_.clear();
    results_.clear();
    otherVpn_ = false;
    if (state_)
        if (const auto selected = state_->selectedServer())
            expanded_.insert(selected->country);
    // shown_ has to be true by now: without it update() skips the rows and pingAll() returns at
    // once.
    startReload();
}

void ServersModel::startReload()
{
    // The returned task is dropped on purpose: a QCoro task keeps running without its handle, and
    // QML needs no result.
    reload();
}

QCoro::Task<void> ServersModel::reload()
{
    if (!state_)
        co_return;
    QPointer<ServersModel> self(this);
    loading_ = true;
    update();
    bool ok = true;
    try {
        co_await state_->loadServers();
    } catch (const ApiException &e) {
        // An API failure does not end the reload: the toast reports it, and groups already held
        // are still shown and measured.
        ok = false;
        if (self)
            Q_EMIT self->toast(e.message, true);
    } catch (...) {
        // Any other exception is passed on, but the loading flag comes down first so that the
        // spinner does not stay.
        if (self) {
            self->loading_ = false;
            self->update();
        }
        throw;
    }
    if (!self || !state_)
        co_return;
    // Only a successful load shows that the tab is really empty; after a failure the user stays
    // where they were.
    if (ok && state_->fanousGroups().isEmpty())
        fanousTab_ = false;
    loading_ = false;
    update();
    pingAll();
}

QCoro::Task<void> ServersModel::pingAll()
{
    // The pingingAll_ check keeps a second run from clearing the results the first is still
    // collecting.
    if (!state_ || !vpn_ || vpn_->state() != VpnState::Disconnected || pingingAll_ || !shown_)
        co_return;
    // This snapshot feeds the TCP timing further down. The real test asks for openServers() again
    // when it ends, as the groups may have changed meanwhile.
    const QList<Server> open = openServers();
    if (open.isEmpty())
        co_return;
    QPointer<ServersModel> self(this);
    pingingAll_ = true;
    results_.clear();
    update();
    otherVpn_ = VpnController::otherVpnActive();

    bool measured = false;
    try {
        const QString &path = endpoints::testConfigs;
        QCoro::Task<Json> request = state_->api().post(path, Json::object());
        // Only the list is kept, and only once (a thousand servers'
        // configurations are megabytes): moved out of the answer and on
        // into the test.
        Json answer = co_await std::move(request);
        Json list = Json::array();
        // An answer without a "servers" array leaves the list empty, which leads to TCP timing.
        if (answer.is_object()) {
            const auto servers = answer.find("servers");
            if (servers != answer.end() && servers->is_array())
                list = std::move(*servers);
        }
        // Frees the rest of the answer now; as a local of the coroutine it would otherwise live
        // until the whole test is over.
        answer = Json();
        // The sheet may have closed or the tunnel come up during the request, so the conditions
        // from the start are checked again.
        if (self && shown_ && vpn_ && vpn_->state() == VpnState::Disconnected && !list.empty()) {
            // Captures the QPointer and not this, so a result arriving after the model is gone is
            // dropped.
            PingTest::ResultHandler onResult = [self](const QString &id, int value) {
                if (!self)
                    return;
                self->results_.insert(id, value);
                self->scheduleUpdate();
            };
            QCoro::Task<bool> test = vpn_->pingServers(std::move(list), std::move(onResult));
            const bool ran = co_await std::move(test);
            // A test that ran leaves no gaps: open servers it did not report get -1. With 37 of 40
            // reported, the strip goes from 37 to 40.
            if (ran && self) {
                for (const Server &server : self->openServers())
                    if (!self->results_.contains(server.id))
                        self->results_.insert(server.id, -1);
                measured = true;
            }
        }
    } catch (const std::exception &) {
        // The test configurations are out of reach: TCP timing below.
    }
    if (!self)
        co_return;

    // closed() lowers shown_, so a test ended by closing the sheet does not start TCP timing.
    if (!measured && shown_ && vpn_ && vpn_->state() == VpnState::Disconnected) {
        // All at once; each result lands as it arrives.
        std::vector<QCoro::Task<void>> timings;
        for (const Server &server : open) {
            // Servers without a usable address are left out. The upper bound protects the cast
            // below, where 65536 would wrap to port 0.
            if (!server.host || !server.port || *server.port <= 0 || *server.port > 65535)
                continue;
            timings.push_back(timeOne(self, server.id, *server.host, quint16(*server.port)));
        }
        // QCoro tasks start when they are created, so all timings are already running; awaiting
        // them in turn takes about as long as the slowest.
        for (QCoro::Task<void> &timing : timings)
            co_await std::move(timing);
        if (!self)
            co_return;
    }
    pingingAll_ = false;
    update();
}

// Static, with every argument by value: the coroutine owns its copies and can finish after the
// model and the caller's strings are gone.
QCoro::Task<void> ServersModel::timeOne(QPointer<ServersModel> self, QString id, QString host, quint16 port)
{
    const int ms = co_await VpnController::tcpPing(host, port);
    if (self) {
        self->results_.insert(id, ms);
        self->scheduleUpdate();
    }
}

void ServersModel::onPingButton()
{
    if (pingingAll_)
        return;
    if (!tunnelUp())
        pingAll();
    else
        Q_EMIT toast(
            QStringLiteral(
                "برای تست پینگ همه سرورها، اول اتصال را قطع کنید. پینگ سرور فعلی کنار نامش نمایش داده می‌شود."),
            false);
}

void ServersModel::toggleGroup(const QString &country)
{
    const QList<CountryGroup> groups = filtered();
    for (const CountryGroup &group : groups) {
        if (group.country != country)
            continue;
        // What the user sees decides the direction. In a group held open by a search, a tap only
        // takes the country out of expanded_, which shows once the search is cleared.
        if (isOpen(group, int(groups.size())))
            expanded_.remove(country);
        else
            expanded_.insert(country);
        update();
        return;
    }
}

void ServersModel::toggleFavorite(const QString &id)
{
    // There is no update() here; the redraw is left to AppState::changed.
    if (state_)
        state_->toggleFavorite(id);
}

void ServersModel::select(const QString &id)
{
    if (state_)
        state_->selectServer(id);
    Q_EMIT closeRequested();
}

void ServersModel::lockedTapped()
{
    Q_EMIT toast(
        QStringLiteral("این سرور فعلاً غیرفعال است و به‌زودی فعال می‌شود."),
        false);
}

void ServersModel::closed()
{
    // Lowered before the test is stopped, so that pingAll() finds it false when it resumes.
    shown_ = false;
    if (vpn_)
        vpn_->stopPingTest();
}

} // namespace zorvik
