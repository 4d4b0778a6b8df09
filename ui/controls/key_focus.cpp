#include "key_focus.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace zorvik {

KeyFocus::KeyFocus(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

KeyFocus *KeyFocus::instance()
{
    static KeyFocus *one = new KeyFocus(QCoreApplication::instance());
    return one;
}

KeyFocus *KeyFocus::create(QQmlEngine *, QJSEngine *)
{
    KeyFocus *one = instance();
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

bool KeyFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: setMode(true); break;
        default: break;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: setMode(false); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyFocus::setMode(bool mode)
{
    if (mode_ == mode)
        return;
    mode_ = mode;
    Q_EMIT modeChanged();
}

} // namespace zorvik
