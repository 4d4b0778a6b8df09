/*
 * Exposes the invitation programme to QML as read-only properties and a handful of invokable
 * actions. The fetched referral sits in one optional, the error text in another, next to a busy
 * flag. Two notify signals divide the properties: viewChanged covers body, error and busy,
 * dataChanged covers what is shown of the referral itself. QML calls load and apply, while
 * loadTask and applyTask return tasks that C++ can await.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

#include <optional>

#include "area_notifier.h"
#include "services/referral_service.h"
#include "common/json.h"

namespace zorvik {

class AppState;

// The invitation programme's screen: the user's code and invitation, the
// statistics, and the inviter's code while it may still be given.
class ReferralModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Body body READ body NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString myCode READ myCode NOTIFY dataChanged)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY dataChanged)
    Q_PROPERTY(QString heroLine READ heroLine NOTIFY dataChanged)
    Q_PROPERTY(QString invited READ invited NOTIFY dataChanged)
    Q_PROPERTY(QString purchased READ purchased NOTIFY dataChanged)
    Q_PROPERTY(QString earnedDays READ earnedDays NOTIFY dataChanged)
    Q_PROPERTY(QString lastStep READ lastStep NOTIFY dataChanged)
    Q_PROPERTY(bool canApply READ canApply NOTIFY dataChanged)
public:
    enum class Body { Loading, LoadError, Content };
    Q_ENUM(Body)

    explicit ReferralModel(QObject *parent = nullptr);
    explicit ReferralModel(AppState &state, QObject *parent = nullptr);

    Body body() const;
    // No error reads as an empty string, so the stored optional itself never reaches QML.
    QString errorText() const { return error_.value_or(QString()); }
    bool busy() const { return busy_; }
    QString myCode() const;
    qint64 days() const;
    QString heroTitle() const;
    QString heroLine() const;
    QString invited() const;
    QString purchased() const;
    QString earnedDays() const;
    QString lastStep() const;
    bool canApply() const;

    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    // The "ثبت" button: the inviter's code, trimmed.
    Q_INVOKABLE void apply(const QString &code);
    // The code comes by value because a coroutine can outlive its call, and a reference could
    // dangle after the first suspension.
    QCoro::Task<void> applyTask(QString code);
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyShareText();
    Q_INVOKABLE void shareTelegram();

Q_SIGNALS:
    void viewChanged();
    void dataChanged();
    void toast(const QString &text, bool error);

private:
    void attach();
    void update();

    // Turns null by itself when the AppState is destroyed, so it has to be checked again after
    // every co_await.
    QPointer<AppState> state_;
    std::optional<Referral> data_;
    std::optional<QString> error_;
    bool busy_ = false;
    AreaNotifier areas_;
};

} // namespace zorvik
