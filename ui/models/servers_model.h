#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <QVariantList>

#include "area_notifier.h"
#include "keyed_list.h"

#include <qcoro/qcorotask.h>

namespace zorvik {

class AppState;
class VpnController;
struct CountryGroup;
struct Server;

// One row of the servers sheet: a country's head or one of its servers.
struct ServerRow {
    enum Role {
        KindRole = Qt::UserRole + 1,
        CountryRole,
        CountryNameRole,
        SubtitleRole,
        OpenRole,
        AllLockedRole,
        HasSelectedRole,
        FirstRole,
        LastRole,
        PingKindRole,
        PingTextRole,
        PingClassRole,
        ServerIdRole,
        NameRole,
        DescRole,
        LockedRole,
        SelectedRole,
        FavoriteRole,
    };
    enum Kind { Group, Line };

    QString key;
    Kind kind = Group;
    QString country;
    QString countryName;
    QString subtitle;  // a head's server count
    bool open = false; // a head's group shows its servers
    bool allLocked = false;
    bool hasSelected = false;                  // the group holds the chosen server
    bool first = false;                        // the sheet's first head
    bool last = false;                         // the row that closes its group's card
    QString pingKind = QStringLiteral("none"); // none, measuring, value
    QString pingText;
    int pingClass = 0;
    QString serverId;
    QString name;
    QString desc;
    bool locked = false;
    bool selected = false;
    bool favorite = false;

    bool operator==(const ServerRow &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// The servers sheet's logic: the two tabs, search and favourites filter,
// which groups are open, the latency of every open server (the real
// latency test, or TCP timing when it cannot run), and the choice.
class ServersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fanousTab READ fanousTab WRITE setFanousTab NOTIFY viewChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY viewChanged)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly WRITE setFavouritesOnly NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(bool showSmart READ showSmart NOTIFY viewChanged)
    Q_PROPERTY(bool smartSelected READ smartSelected NOTIFY viewChanged)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY viewChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY viewChanged)
    Q_PROPERTY(bool pingingAll READ pingingAll NOTIFY progressChanged)
    Q_PROPERTY(int progressDone READ progressDone NOTIFY progressChanged)
    Q_PROPERTY(int progressTotal READ progressTotal NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(bool otherVpnWarning READ otherVpnWarning NOTIFY tunnelChanged)
    Q_PROPERTY(bool tunnelUp READ tunnelUp NOTIFY tunnelChanged)
    // The rows on the sheet: a head per country, and the servers of the
    // open ones under it.
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
public:
    explicit ServersModel(QObject *parent = nullptr);
    ServersModel(AppState &state, VpnController &vpn, QObject *parent = nullptr);
    ~ServersModel() override;

    bool fanousTab() const { return fanousTab_; }
    void setFanousTab(bool value);
    QString query() const { return query_; }
    void setQuery(const QString &value);
    bool favouritesOnly() const { return favouritesOnly_; }
    void setFavouritesOnly(bool value);
    bool loading() const { return loading_; }
    bool pingingAll() const { return pingingAll_; }
    bool otherVpnWarning() const;
    bool tunnelUp() const;

    // The groups of the current tab that pass the search and the filter.
    QList<CountryGroup> filtered() const;
    bool isOpen(const CountryGroup &group, int filteredCount) const;
    QList<Server> openServers() const;
    bool hasOpen() const;
    // A latency read-out: nothing, a measuring chip, or a value.
    struct Label {
        enum Kind { None, Measuring, Value } kind = None;
        int value = 0;
    };
    Label pingLabel(const QString &serverId) const;
    Label groupPingLabel(const CountryGroup &group) const;
    static QString labelText(int value);
    static int labelClass(int value); // 0 danger, 1 success, 2 warning

    QAbstractItemModel *rows() { return &rows_; }
    const QList<ServerRow> &rowList() const { return rows_.rows(); }
    bool showSmart() const;
    bool smartSelected() const;
    bool showSpinner() const;
    QString emptyText() const;
    int progressDone() const;
    int progressTotal() const;
    QString progressText() const;
    const QHash<QString, int> &results() const { return results_; }

    // The sheet opened: the selected server's group opens, then a reload.
    Q_INVOKABLE void open();
    Q_INVOKABLE void startReload();
    QCoro::Task<void> reload();
    QCoro::Task<void> pingAll();
    Q_INVOKABLE void onPingButton();
    Q_INVOKABLE void toggleGroup(const QString &country);
    Q_INVOKABLE void toggleFavorite(const QString &id);
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void lockedTapped();
    // The sheet closed: a latency test still running is killed.
    Q_INVOKABLE void closed();

Q_SIGNALS:
    // Tabs, search, filter, loading and what the sheet shows instead of
    // groups.
    void viewChanged();
    // The latency test's progress strip.
    void progressChanged();
    // The tunnel's state as the sheet cares for it.
    void tunnelChanged();
    void toast(const QString &text, bool error);
    void closeRequested();

private:
    void attach();
    // Rebuilds the rows and announces what changed, per area.
    void update();
    // Several latency results in one turn of the event loop are one update.
    void scheduleUpdate();
    QList<ServerRow> buildRows() const;
    static void setLabel(ServerRow &row, Label label);
    static QCoro::Task<void> timeOne(QPointer<ServersModel> self, QString id, QString host, quint16 port);
    QPointer<AppState> state_;
    QPointer<VpnController> vpn_;
    bool fanousTab_ = true;
    QString query_;
    bool favouritesOnly_ = false;
    QSet<QString> expanded_;
    bool loading_ = false;
    QHash<QString, int> results_;
    bool pingingAll_ = false;
    bool otherVpn_ = false;
    bool shown_ = true;
    KeyedList<ServerRow> rows_;
    AreaNotifier areas_;
    QTimer updateTimer_;
};

} // namespace zorvik
