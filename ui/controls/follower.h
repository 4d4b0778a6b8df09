#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace zorvik {

// An item that lies exactly over another one elsewhere in the scene: its
// own position and size follow the target's, mapped into the follower's
// parent, whenever the target or any item above it moves, resizes or is
// reparented, and it is shown only while the target is. Lets what animates
// be drawn apart from a still part of the screen that is drawn once into a
// texture, while it looks and scrolls as if it were in place.
class Follower : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    explicit Follower(QQuickItem *parent = nullptr);

    QQuickItem *target() const { return target_; }
    void setTarget(QQuickItem *target);

Q_SIGNALS:
    void targetChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watch();
    void follow();
    QPointer<QQuickItem> target_;
    QList<QMetaObject::Connection> watching_;
};

} // namespace zorvik
