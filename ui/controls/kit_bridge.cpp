#include "kit_bridge.h"

#include "app_state/app_state.h"
#include "common/fa.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace zorvik {

KitBridge::KitBridge(QObject *parent)
    : QObject(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::layoutDirectionChanged, this, &KitBridge::directionChanged);
}

bool KitBridge::rightToLeft() const
{
    return QGuiApplication::isRightToLeft();
}

KitBridge *KitBridge::instance()
{
    static KitBridge *one = new KitBridge(QCoreApplication::instance());
    return one;
}

KitBridge *KitBridge::create(QQmlEngine *, QJSEngine *)
{
    KitBridge *one = instance();
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

void KitBridge::attach(AppState *state)
{
    disconnect(watch_);
    state_ = state;
    if (state)
        watch_ = connect(state, &AppState::changed, this, &KitBridge::countsChanged);
    Q_EMIT countsChanged();
}

int KitBridge::unreadAnnouncements() const
{
    return state_ ? state_->unreadAnnouncements() : 0;
}

int KitBridge::supportUnread() const
{
    return state_ ? int(state_->supportUnread()) : 0;
}

void KitBridge::acceptPresses(QQuickItem *item, bool accept) const
{
    if (!item)
        return;
    item->setAcceptedMouseButtons(accept ? Qt::LeftButton : Qt::NoButton);
    item->setAcceptTouchEvents(accept);
#if QT_CONFIG(cursor)
    if (accept)
        item->setCursor(QCursor(Qt::PointingHandCursor));
    else
        item->unsetCursor();
#endif
}

QString KitBridge::fa(const QString &text) const
{
    return zorvik::fa(text);
}

Toasts *Toasts::instance()
{
    static Toasts *one = new Toasts(QCoreApplication::instance());
    return one;
}

Toasts *Toasts::create(QQmlEngine *, QJSEngine *)
{
    Toasts *one = instance();
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

} // namespace zorvik
