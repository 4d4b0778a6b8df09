#pragma once

#include "area_notifier.h"
#include "user_action.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace zorvik {

// What the buy dialog shows.
struct BuyDialogInfo {
    Q_GADGET
    QML_VALUE_TYPE(buyDialogInfo)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString daysLeft MEMBER daysLeft)
public:
    QString text;
    QString daysLeft = QStringLiteral("۰"); // in Persian digits
};

// One device holding a place of the subscription.
struct DeviceEntry {
    Q_GADGET
    QML_VALUE_TYPE(deviceEntry)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool windows MEMBER windows)
    Q_PROPERTY(QString since MEMBER since)
public:
    QString name; // "" when the backend gave none
    bool windows = false;
    QString since; // "" when unknown
};

// What the device-limit dialog shows.
struct DeviceLimitInfo {
    Q_GADGET
    QML_VALUE_TYPE(deviceLimitInfo)
    Q_PROPERTY(qint64 n MEMBER n)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QVariantList devices READ deviceList)
    Q_PROPERTY(bool multiUserLink MEMBER multiUserLink)
public:
    qint64 n = 1;
    QString text;
    QList<DeviceEntry> devices;
    bool multiUserLink = false;
    // For the views: each a deviceEntry.
    QVariantList deviceList() const
    {
        QVariantList out;
        for (const DeviceEntry &d : devices)
            out.append(QVariant::fromValue(d));
        return out;
    }
};

class AppState;
class VpnController;

// The home screen's logic: what the subscription card, server card, status
// block and banners show, and what the power button, server card, pull to
// refresh and the controller's errors lead to. The screen draws what this
// holds and shows the dialogs and toasts it asks for.
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Connection.
    Q_PROPERTY(int vpnState READ vpnState NOTIFY connectionChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY connectionChanged)
    Q_PROPERTY(double glow READ glow NOTIFY connectionChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY connectionChanged)
    Q_PROPERTY(QString statusSubtitle READ statusSubtitle NOTIFY connectionChanged)
    Q_PROPERTY(QString clockText READ clockText NOTIFY trafficChanged)
    Q_PROPERTY(QString pingText READ pingText NOTIFY connectionChanged)
    Q_PROPERTY(int pingClass READ pingClass NOTIFY connectionChanged)
    Q_PROPERTY(bool pinging READ pinging NOTIFY connectionChanged)
    Q_PROPERTY(bool restricted READ restricted NOTIFY connectionChanged)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY trafficChanged)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY trafficChanged)
    // Subscription card.
    Q_PROPERTY(bool subscriptionGood READ subscriptionGood NOTIFY subscriptionChanged)
    Q_PROPERTY(QString subscriptionCaption READ subscriptionCaption NOTIFY subscriptionChanged)
    Q_PROPERTY(QString subscriptionValue READ subscriptionValue NOTIFY subscriptionChanged)
    Q_PROPERTY(QString buyLabel READ buyLabel NOTIFY subscriptionChanged)
    Q_PROPERTY(QString promoBadge READ promoBadge NOTIFY subscriptionChanged)
    Q_PROPERTY(bool unlimitedUsage READ unlimitedUsage NOTIFY subscriptionChanged)
    Q_PROPERTY(QString usageValue READ usageValue NOTIFY subscriptionChanged)
    Q_PROPERTY(QString devicesValue READ devicesValue NOTIFY subscriptionChanged)
    // Server card.
    Q_PROPERTY(bool serverFanous READ serverFanous NOTIFY serverChanged)
    Q_PROPERTY(bool serverAutomatic READ serverAutomatic NOTIFY serverChanged)
    Q_PROPERTY(bool serverShowsSmartIcon READ serverShowsSmartIcon NOTIFY serverChanged)
    Q_PROPERTY(QString serverFlag READ serverFlag NOTIFY serverChanged)
    Q_PROPERTY(QString serverCaption READ serverCaption NOTIFY serverChanged)
    Q_PROPERTY(QString serverTitle READ serverTitle NOTIFY serverChanged)
    Q_PROPERTY(QString serverDescription READ serverDescription NOTIFY serverChanged)
    Q_PROPERTY(QString serverLatency READ serverLatency NOTIFY serverChanged)
    Q_PROPERTY(int serverLatencyClass READ serverLatencyClass NOTIFY serverChanged)
    // Banners.
    Q_PROPERTY(QString renewReason READ renewReason NOTIFY bannersChanged)
    Q_PROPERTY(QString renewTitle READ renewTitle NOTIFY bannersChanged)
    Q_PROPERTY(QString renewText READ renewText NOTIFY bannersChanged)
    Q_PROPERTY(QString renewAction READ renewAction NOTIFY bannersChanged)
    Q_PROPERTY(bool showOtherVpn READ showOtherVpn NOTIFY bannersChanged)
    Q_PROPERTY(bool hasNews READ hasNews NOTIFY bannersChanged)
    Q_PROPERTY(QString newsTitle READ newsTitle NOTIFY bannersChanged)
    Q_PROPERTY(QString newsBody READ newsBody NOTIFY bannersChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY bannersChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY bannersChanged)
    // A refresh the user pulled for (the indicator shows only for those).
    Q_PROPERTY(bool pullRefreshing READ pullRefreshing NOTIFY bannersChanged)

public:
    struct Timings {
        std::chrono::milliseconds unreadPoll{90000};
        std::chrono::milliseconds otherVpnPoll{15000};
    };

    explicit HomeModel(QObject *parent = nullptr);
    HomeModel(AppState &state, VpnController &vpn, Timings timings, QObject *parent = nullptr);
    ~HomeModel() override;

    Q_INVOKABLE static bool wideLayout(double width, double height);
    // -1 for a measurement that failed; nullopt before any.
    static int latencyClass(std::optional<int> ms);
    // "همین الان", "{m} دقیقه است وصل است", "{h} ساعت است وصل است".
    static QString connectedSince(qint64 since, qint64 now);

    int vpnState() const;
    bool connected() const;
    bool busy() const;
    double glow() const { return connected() ? 1.6 : 1.0; }
    QString statusTitle() const;
    QString statusSubtitle() const;
    QString clockText() const;
    QString pingText() const;
    int pingClass() const;
    bool pinging() const;
    bool restricted() const;
    QString downloadText() const;
    QString uploadText() const;

    bool subscriptionGood() const;
    QString subscriptionCaption() const;
    QString subscriptionValue() const;
    QString buyLabel() const;
    QString promoBadge() const;
    bool unlimitedUsage() const;
    QString usageValue() const;
    QString devicesValue() const;

    bool serverFanous() const;
    bool alternateLocation() const;
    bool serverAutomatic() const;
    bool serverShowsSmartIcon() const;
    QString serverFlag() const;
    QString serverCaption() const;
    QString serverTitle() const;
    QString serverDescription() const;
    QString serverLatency() const;
    int serverLatencyClass() const;

    QString renewReason() const;
    QString renewTitle() const;
    QString renewText() const;
    QString renewAction() const;
    bool showOtherVpn() const;
    bool hasNews() const;
    QString newsTitle() const;
    QString newsBody() const;
    QString versionText() const;
    bool refreshing() const { return refreshing_; }
    bool pullRefreshing() const { return refreshing_ && pulled_; }

    // Dialog contents, taken when a dialog opens.
    Q_INVOKABLE zorvik::BuyDialogInfo buyDialog() const;
    Q_INVOKABLE zorvik::DeviceLimitInfo deviceLimitDialog(qint64 now = 0) const;

    // The power button's rule, also the tray's: nothing while a connection
    // is going down, the buy dialog for a user without an active
    // subscription, else connect or disconnect.
    enum class PowerStep { None, Buy, Toggle };
    static PowerStep powerStep(const AppState *state, const VpnController *vpn);

    // Actions.
    Q_INVOKABLE void power();
    QCoro::Task<void> onPower();
    Q_INVOKABLE void chooseServer();
    // The servers sheet through the navigator; a new choice while connected
    // reconnects once the sheet has closed.
    QCoro::Task<void> pickServer();
    Q_INVOKABLE void startRefresh();
    // The user pulled the screen down: a refresh with its indicator.
    Q_INVOKABLE void pullRefresh();
    QCoro::Task<void> refresh();
    Q_INVOKABLE void measurePing();
    Q_INVOKABLE void takeover();
    Q_INVOKABLE void openBuy();
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void closeRenewBanner();
    Q_INVOKABLE void closeOtherVpnBanner();
    Q_INVOKABLE void closeNews();
    QCoro::Task<void> checkOtherVpn();
    // The application came back to the foreground.
    Q_INVOKABLE void onForeground();

    // For tests: the other-VPN answer, as the controller would give it.
    void setOtherVpnQuery(std::function<bool()> query) { otherVpnQuery_ = std::move(query); }

Q_SIGNALS:
    // One signal per area of the screen, each only when what it shows
    // changed: the power button and status, the traffic figures, the
    // subscription card, the server card, the banners.
    void connectionChanged();
    void trafficChanged();
    void subscriptionChanged();
    void serverChanged();
    void bannersChanged();
    void toast(const QString &text, bool error);
    void buyDialogRequested();
    void fairUseDialogRequested(const QString &message);
    void deviceLimitDialogRequested();

private:
    void attach();
    void update() { areas_.update(); }
    QVariantList connectionArea() const;
    QVariantList trafficArea() const;
    QVariantList subscriptionArea() const;
    QVariantList serverArea() const;
    QVariantList bannersArea() const;
    void onVpn();
    std::optional<QString> nameInUse() const;

    QPointer<AppState> state_;
    QPointer<VpnController> vpn_;
    Timings timings_;
    std::function<bool()> otherVpnQuery_;
    std::optional<QString> lastHandledError_;
    bool otherVpnDetected_ = false;
    bool otherVpnClosed_ = false;
    std::optional<qint64> renewClosedFor_;
    bool refreshing_ = false;
    bool pulled_ = false;
    bool powering_ = false;
    QTimer unreadTimer_;
    QTimer otherVpnTimer_;
    AreaNotifier areas_;
};

} // namespace zorvik
