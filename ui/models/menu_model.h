#pragma once

#include "user_action.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "area_notifier.h"
#include "keyed_list.h"

namespace zorvik {

class AppState;
class VpnController;

// One item of the menu.
struct MenuItem {
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, SubtitleRole, ToneRole };
    QString key;
    QString title;
    QString subtitle; // "" for none
    QString tone;     // default, amber, cyan, danger

    bool operator==(const MenuItem &) const = default;
    QVariant value(int role) const;
    static QHash<int, QByteArray> roleNames();
};

// The account menu's logic: the account panel, the items with their
// conditions and subtitles, the Iran-bypass switch, Telegram linking, and
// the three dialogs' operations (sign-out, password change, TV sign-in).
class MenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool statusAlert READ statusAlert NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(bool bypassIran READ bypassIran NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit MenuModel(QObject *parent = nullptr);
    MenuModel(AppState &state, VpnController &vpn, QObject *parent = nullptr);

    QString username() const;
    QString statusLine() const;
    bool statusAlert() const;
    QString primaryLabel() const;
    // The items as they stand now, in their order.
    QList<MenuItem> items() const;
    QAbstractItemModel *itemsModel() { return &items_; }
    QStringList itemKeys() const;
    bool bypassIran() const;
    QString footer() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void openBuy();
    // A menu item was pressed.
    Q_INVOKABLE void activate(const QString &key);
    Q_INVOKABLE void setBypass(bool value);
    QCoro::Task<void> linkTelegram();
    QCoro::Task<void> signOut();
    Q_INVOKABLE void confirmSignOut() { signOut(); }
    QCoro::Task<void> savePassword(bool forgot, QString current, QString next);
    Q_INVOKABLE void startSavePassword(bool forgot, const QString &current, const QString &next)
    {
        savePassword(forgot, current, next);
    }
    QCoro::Task<void> approveTv(QString code);
    Q_INVOKABLE void startApproveTv(const QString &code) { approveTv(code); }

Q_SIGNALS:
    void changed();
    void toast(const QString &text, bool error);
    void closeRequested();
    void signOutAsked();
    void announcementsRequested();
    void passwordAsked();
    void tvAsked();
    // A dialog's request succeeded: it closes.
    void passwordSaved();
    void tvApproved();

private:
    void attach();
    void update();
    void setBusy(bool value);
    QPointer<AppState> state_;
    QPointer<VpnController> vpn_;
    bool busy_ = false;
    KeyedList<MenuItem> items_;
    AreaNotifier areas_;
};

} // namespace zorvik
