#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace zorvik {

class AppState;
class VpnController;
struct CountryGroup;
struct Server;

// The servers sheet's logic: the two tabs, search and favourites filter,
// which groups are open, the latency of every open server (the real
// latency test, or TCP timing when it cannot run), and the choice.
class ServersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fanousTab READ fanousTab WRITE setFanousTab NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly WRITE setFavouritesOnly NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool pingingAll READ pingingAll NOTIFY changed)
    Q_PROPERTY(bool otherVpnWarning READ otherVpnWarning NOTIFY changed)
    Q_PROPERTY(bool tunnelUp READ tunnelUp NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groupsView NOTIFY changed)
    Q_PROPERTY(bool showSmart READ showSmart NOTIFY changed)
    Q_PROPERTY(bool smartSelected READ smartSelected NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(int progressDone READ progressDone NOTIFY changed)
    Q_PROPERTY(int progressTotal READ progressTotal NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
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

    QVariantList groupsView() const;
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
    void changed();
    void toast(const QString &text, bool error);
    void closeRequested();

private:
    QVariantMap labelView(Label label) const;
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
};

} // namespace zorvik
