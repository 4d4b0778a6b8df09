#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

#include "area_notifier.h"
#include "common/json.h"
#include "keyed_list.h"

namespace zorvik {

class AppState;

// A device-count chip of the unlimited picker.
struct DeviceChip {
    enum Role { DevicesRole = Qt::UserRole + 1, LabelRole, SingleRole, SelectedRole };
    QString key;
    int devices = 0;
    QString label;
    bool single = false;
    bool selected = false;

    bool operator==(const DeviceChip &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// An unlimited plan's tile.
struct PlanTile {
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, BadgeRole, MonthlyRole, PriceRole, SelectedRole };
    QString key; // the plan's id
    QString title;
    QString badge;   // "" when no discount
    QString monthly; // "" for a one-month plan
    QString price;
    bool selected = false;

    bool operator==(const PlanTile &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// A volume plan's tile; the first of its duration group carries the
// group's section label.
struct VolumeTile {
    enum Role { IdRole = Qt::UserRole + 1, SectionRole, TitleRole, LineRole, PriceRole, SelectedRole };
    QString key;
    QString section; // "" when not the first of its group
    QString title;
    QString line;
    QString price;
    bool selected = false;

    bool operator==(const VolumeTile &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// A payment method's tile.
struct MethodTile {
    enum Role { MethodRole = Qt::UserRole + 1, TitleRole, LineRole, IconRole, TintRole, SelectedRole };
    QString key; // "card" or "bitlancer"
    QString title;
    QString line;
    QString icon;
    QString tint;
    bool selected = false;

    bool operator==(const MethodTile &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// The buy screen's logic: the plan catalogue and the picker, then the
// payment once one exists (created here or still open from before), its
// status followed by polling until the backend settles it.
class BuyModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Which of the four bodies is shown.
    Q_PROPERTY(Body body READ body NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(bool disabled READ disabled NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    // The status check the user asked for is on its way.
    Q_PROPERTY(bool checking READ checking NOTIFY viewChanged)
    // The picker.
    Q_PROPERTY(QString type READ type NOTIFY pickerChanged)
    Q_PROPERTY(bool typeTabsShown READ typeTabsShown NOTIFY pickerChanged)
    Q_PROPERTY(QString volumeTabLine READ volumeTabLine NOTIFY pickerChanged)
    Q_PROPERTY(QString volumeDevicesLine READ volumeDevicesLine NOTIFY pickerChanged)
    Q_PROPERTY(QString renewalNote READ renewalNote NOTIFY pickerChanged)
    Q_PROPERTY(bool methodsOffered READ methodsOffered NOTIFY pickerChanged)
    Q_PROPERTY(QString payLabel READ payLabel NOTIFY pickerChanged)
    Q_PROPERTY(QAbstractItemModel *chips READ chipsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *planTiles READ planTilesModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *volumeTiles READ volumeTilesModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *methodTiles READ methodTilesModel CONSTANT)
    // The payment view.
    Q_PROPERTY(QString paymentKind READ paymentKind NOTIFY paymentChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY paymentChanged)
    Q_PROPERTY(bool amountKnown READ amountKnown NOTIFY paymentChanged)
    Q_PROPERTY(QString amountRial READ amountRial NOTIFY paymentChanged)
    Q_PROPERTY(QString amountToman READ amountToman NOTIFY paymentChanged)
    Q_PROPERTY(QString cardNumber READ cardNumber NOTIFY paymentChanged)
    Q_PROPERTY(QString cardOwner READ cardOwner NOTIFY paymentChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY paymentChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY paymentChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY paymentChanged)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY paymentChanged)
    Q_PROPERTY(bool reviewCancellable READ reviewCancellable NOTIFY paymentChanged)
public:
    enum class Body { Loading, LoadError, Picker, Payment };
    Q_ENUM(Body)

    explicit BuyModel(QObject *parent = nullptr);
    explicit BuyModel(AppState &state, QObject *parent = nullptr);
    ~BuyModel() override;

    // Formatting, as every figure of the screen is written.
    static QString group3(const QString &text);
    static QString price(qint64 value);
    static QString gb(const Json *value);
    static QString period(qint64 days);
    // A plan's price per month, to the nearest thousand.
    static qint64 monthly(qint64 price, qint64 months);
    // A card number as digits only (Persian and Arabic-Indic ones included).
    static QString cardDigits(const QString &text);

    Body body() const;
    QString title() const;
    QString errorText() const { return error_.value_or(QString()); }
    bool disabled() const { return disabled_; }
    bool busy() const { return busy_; }
    bool checking() const { return checking_; }

    QString type() const { return type_; }
    bool typeTabsShown() const { return !volGroups().empty(); }
    QString volumeTabLine() const;
    QString volumeDevicesLine() const;
    QString renewalNote() const;
    bool methodsOffered() const { return !methods().isEmpty(); }
    QString payLabel() const;
    QAbstractItemModel *chipsModel() { return &chips_; }
    QAbstractItemModel *planTilesModel() { return &planTiles_; }
    QAbstractItemModel *volumeTilesModel() { return &volumeTiles_; }
    QAbstractItemModel *methodTilesModel() { return &methodTiles_; }
    const QList<DeviceChip> &chips() const { return chips_.rows(); }
    const QList<PlanTile> &planTiles() const { return planTiles_.rows(); }
    const QList<VolumeTile> &volumeTiles() const { return volumeTiles_.rows(); }
    const QList<MethodTile> &methodTiles() const { return methodTiles_.rows(); }

    QString paymentKind() const;
    QString summary() const;
    bool amountKnown() const;
    QString amountRial() const;
    QString amountToman() const;
    QString cardNumber() const;
    QString cardOwner() const;
    QString statusTitle() const;
    QString statusText() const;
    QString statusColor() const;
    QString statusIcon() const;
    bool reviewCancellable() const;

    // The catalogue, as the screen reads it.
    Json groups() const;
    Json volGroups() const;
    Json volPlans() const;
    Json plansFor(qint64 devices) const;
    std::optional<Json> unlimitedPlan() const;
    std::optional<Json> plan() const;
    qint64 volDevices() const;
    QStringList methods() const;
    qint64 devices() const { return devices_; }
    QString planId() const { return planId_; }
    QString volPlanId() const { return volPlanId_; }
    QString method() const { return method_; }
    const std::optional<Json> &payment() const { return payment_; }
    bool polling() const { return pollTimer_.isActive(); }
    int pollInterval() const { return pollTimer_.interval(); }

    // Loads the catalogue and the open payments (also the retry button).
    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    Q_INVOKABLE void selectType(const QString &type);
    Q_INVOKABLE void selectDevices(int devices);
    Q_INVOKABLE void selectPlan(const QString &id);
    Q_INVOKABLE void selectVolumePlan(const QString &id);
    Q_INVOKABLE void selectMethod(const QString &method);

    // The pay button.
    Q_INVOKABLE void create();
    QCoro::Task<void> createTask();
    // Shows the payment (none: the picker again) and times its polling.
    void setPayment(std::optional<Json> payment);
    Q_INVOKABLE void backToPicker() { setPayment(std::nullopt); }
    // The user's "check the status": its own request, also while a poll
    // is still on its way.
    Q_INVOKABLE void refresh();
    // A poll (a tick, the window coming back): skipped while another
    // request about the payment's state is on its way.
    QCoro::Task<void> refreshTask(bool pressed = false);
    // Leaves the shown payment for the picker; a card transfer under review
    // asks first (confirmCancelWanted, answered by answerCancel).
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void answerCancel(bool confirmed);
    QCoro::Task<void> cancelTask(bool confirmed);
    Q_INVOKABLE void claimPaid();
    QCoro::Task<void> claimTask();
    Q_INVOKABLE void copyAmount();
    Q_INVOKABLE void copyCardNumber();
    Q_INVOKABLE void openPayPage();
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void openBuyBot();
    // The application has come back to the foreground.
    Q_INVOKABLE void applicationActivated();

    // Tests use short polling intervals.
    void setPollIntervals(std::chrono::milliseconds awaitingReceipt, std::chrono::milliseconds others);

    static const QString kCannotOpenPayPage;

Q_SIGNALS:
    void viewChanged();
    void pickerChanged();
    void paymentChanged();
    void toast(const QString &text, bool error);
    void confirmCancelWanted();
    // The screen closes itself ("بازگشت", "شروع استفاده").
    void closeWanted();

private:
    void attach();
    void update();
    void rebuildLists();
    void copy(const QString &text, const QString &message);
    bool renewal() const;
    // Shows an answer about the payment that was shown when request
    // `ticket` was sent, unless a later request's answer is on screen or it
    // would take the payment back from a closed state (from paid to
    // anything). True when it changed what is shown.
    bool applyAnswer(quint64 ticket, const Json &shown, const Json &next, bool sameStatusToo = false);
    void paidArrived(bool accountCame);

    QPointer<AppState> state_;
    std::optional<Json> catalog_;
    std::optional<Json> payment_;
    std::optional<QString> error_;
    bool disabled_ = false;
    qint64 devices_ = 1;
    QString planId_;
    QString type_ = QStringLiteral("unlimited");
    QString volPlanId_;
    QString method_;
    bool busy_ = false;
    bool refreshing_ = false;
    bool checking_ = false;
    // Every request that can change the payment's state takes a ticket;
    // `answered_` is the ticket of the newest answer shown.
    quint64 asked_ = 0;
    quint64 answered_ = 0;
    bool cancelling_ = false;
    QTimer pollTimer_;
    std::chrono::milliseconds receiptInterval_{8000};
    std::chrono::milliseconds otherInterval_{6000};

    KeyedList<DeviceChip> chips_;
    KeyedList<PlanTile> planTiles_;
    KeyedList<VolumeTile> volumeTiles_;
    KeyedList<MethodTile> methodTiles_;
    AreaNotifier areas_;
};

} // namespace zorvik
