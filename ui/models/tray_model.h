#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

namespace zorvik {

class AppState;
class VpnController;

// What the system tray shows and offers: the connection's true state and
// the server in use, and a menu that acts through the same paths as the
// window (the power button's rule, the window's close). Knows nothing of
// widgets; the tray icon itself only draws what this says.
class TrayModel : public QObject {
    Q_OBJECT
public:
    enum class Status { SignedOut, Disconnected, Connecting, Disconnecting, Connected, Restricted };
    Q_ENUM(Status)
    enum class Action { Show, Power, Quit };
    Q_ENUM(Action)

    struct Item {
        Action action;
        QString text;
        bool enabled = true;
        bool operator==(const Item &) const = default;
    };

    static const QString kTitle;

    explicit TrayModel(AppState &state, QObject *parent = nullptr);
    // The controller comes later than the state at start-up.
    void attach(VpnController *vpn);

    Status status() const;
    QString tooltip() const;
    QList<Item> items() const;
    // The last notification given (for the inspector and the tests).
    const QString &lastMessage() const { return lastMessage_; }

    // The tray picture of a state: the product's mark with a status dot.
    static QImage icon(Status status, int size);
    static QString statusName(Status status);

    void trigger(Action action);

Q_SIGNALS:
    // Status, tooltip or menu differ from what was last announced; the
    // connection's traffic ticks do not count.
    void changed();
    void showWindowRequested();
    // The window's close, which takes a connection down first.
    void quitRequested();
    // A Persian notification: the connection ended or moved without the
    // user asking.
    void message(const QString &title, const QString &text);

private:
    void update();
    QString serverInUse() const;

    QPointer<AppState> state_;
    QPointer<VpnController> vpn_;
    Status lastStatus_ = Status::SignedOut;
    QString lastTooltip_;
    QList<Item> lastItems_;
    QString lastMessage_;
};

} // namespace zorvik
