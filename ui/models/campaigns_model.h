#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "area_notifier.h"
#include "services/referral_service.h"
#include "common/json.h"
#include "keyed_list.h"

namespace zorvik {

class AppState;

// One campaign's card, in one of its four looks.
struct CampaignCard {
    enum Role {
        LookRole = Qt::UserRole + 1,
        TitleRole,
        RuleRole,
        RewardRole,
        BodyRole,
        ProgressRole,
        FractionRole,
        TimeLeftRole,
        PlacesRole,
        PictureRole,
    };
    enum Look { Done, SoldOut, OpenInvitation, SpecialOffer };
    QString key;
    int look = OpenInvitation;
    QString title;
    QString rule;
    QString reward;
    QString body;     // "" when not shown
    QString progress; // "{shown} از {need}" for an open invitation, else ""
    double fraction = 0;
    QString timeLeft; // "مانده: …" while open with an end time, else ""
    QString places;   // "{n} جای خالی", else ""
    QString picture;  // the reward picture's name

    bool operator==(const CampaignCard &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// A reward already won, for the history sheet.
struct WonRow {
    enum Role { TitleRole = Qt::UserRole + 1, DateRole, GiftRole };
    QString key;
    QString title;
    QString date;
    QString gift;

    bool operator==(const WonRow &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// The campaigns screen's logic: one request brings the campaigns, the
// rewards won and the referral data; countdowns follow the backend's
// clock, redrawn each second only while some campaign has an end time and
// the screen is shown.
class CampaignsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Body body READ body NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY viewChanged)
    Q_PROPERTY(QAbstractItemModel *cards READ cardsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *history READ historyModel CONSTANT)
    Q_PROPERTY(QString totalText READ totalText NOTIFY summaryChanged)
    Q_PROPERTY(bool totalHasVolume READ totalHasVolume NOTIFY summaryChanged)
    Q_PROPERTY(bool nextRewardShown READ nextRewardShown NOTIFY summaryChanged)
    Q_PROPERTY(QString nextProgress READ nextProgress NOTIFY summaryChanged)
    Q_PROPERTY(double nextFraction READ nextFraction NOTIFY summaryChanged)
    Q_PROPERTY(QString nextReward READ nextReward NOTIFY summaryChanged)
    Q_PROPERTY(QString myCode READ myCode NOTIFY referralChanged)
    Q_PROPERTY(QString inviteStats READ inviteStats NOTIFY referralChanged)
    Q_PROPERTY(bool canApply READ canApply NOTIFY referralChanged)
public:
    enum class Body { Loading, LoadError, Content };
    Q_ENUM(Body)
    // A card's look, for QML.
    enum Look {
        Done = CampaignCard::Done,
        SoldOut = CampaignCard::SoldOut,
        OpenInvitation = CampaignCard::OpenInvitation,
        SpecialOffer = CampaignCard::SpecialOffer,
    };
    Q_ENUM(Look)

    explicit CampaignsModel(QObject *parent = nullptr);
    explicit CampaignsModel(AppState &state, QObject *parent = nullptr);

    // Texts, as the Part's helpers give them.
    static QString left(qint64 endAt, qint64 now);
    static QString date(qint64 at, qint64 now);
    static QString giftText(qint64 days, double gb);
    // "۲ / ۳": done of needed, read right to left like the cards' "۲ از ۳"
    // (digits and a slash alone would be laid out left to right).
    static QString progressText(qint64 done, qint64 need);
    static QString shortReward(const Json &campaign);

    Body body() const;
    QString errorText() const { return error_.value_or(QString()); }
    bool busy() const { return busy_; }
    bool shown() const { return shown_; }
    void setShown(bool value);
    QAbstractItemModel *cardsModel() { return &cards_; }
    QAbstractItemModel *historyModel() { return &history_; }
    const QList<CampaignCard> &cards() const { return cards_.rows(); }
    const QList<WonRow> &historyRows() const { return history_.rows(); }
    QString totalText() const;
    bool totalHasVolume() const;
    bool nextRewardShown() const { return nextCampaign().has_value(); }
    QString nextProgress() const;
    double nextFraction() const;
    QString nextReward() const;
    QString myCode() const;
    QString inviteStats() const;
    bool canApply() const;
    bool ticking() const { return ticker_.isActive(); }
    qint64 clockOffset() const { return clockOffset_; }
    // The backend's clock: local seconds plus the offset.
    qint64 now() const;

    // The rewards won as they are now, for the history sheet (which keeps
    // what it showed when opened): title, date, gift.
    Q_INVOKABLE QVariantList historySnapshot() const;

    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    Q_INVOKABLE void apply(const QString &code);
    QCoro::Task<void> applyTask(QString code);
    Q_INVOKABLE void shareTelegram();
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyShareText();
    // The buy screen, then the campaigns again once it has closed.
    Q_INVOKABLE void buy();
    QCoro::Task<void> buyTask();
    // One tick of the countdown (the timer's, or a test's).
    void tick();

    // Tests: their own local clock.
    void setClock(std::function<qint64()> localSeconds);

Q_SIGNALS:
    void viewChanged();
    void summaryChanged();
    void referralChanged();
    void toast(const QString &text, bool error);
    // A code was taken: the field empties.
    void codeApplied();

private:
    void attach();
    void update();
    void retime();
    Json items() const;
    Json won() const;
    // The answer's referral object, decoded once with the answer.
    const Referral &ref() const { return referral_; }
    std::optional<Json> nextCampaign() const;

    QPointer<AppState> state_;
    std::optional<Json> data_;
    Referral referral_;
    std::optional<QString> error_;
    bool busy_ = false;
    bool shown_ = true;
    bool loading_ = false;
    qint64 clockOffset_ = 0;
    QSet<QString> endsSeen_; // ends a reload was made for
    std::function<qint64()> local_;
    QTimer ticker_;
    KeyedList<CampaignCard> cards_;
    KeyedList<WonRow> history_;
    AreaNotifier areas_;
};

} // namespace zorvik
