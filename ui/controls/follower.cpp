#include "follower.h"

namespace zorvik {

Follower::Follower(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void Follower::setTarget(QQuickItem *target)
{
    if (target == target_)
        return;
    target_ = target;
    watch();
    Q_EMIT targetChanged();
}

void Follower::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged)
        watch();
    else if (change == ItemSceneChange)
        follow();
}

// The target and every item above it, up to the scene's root, and the
// follower's own ancestors: a move of any of them moves the one over the other.
void Follower::watch()
{
    for (const auto &connection : std::as_const(watching_))
        disconnect(connection);
    watching_.clear();
    auto watchChain = [this](QQuickItem *item) {
        for (; item; item = item->parentItem()) {
            for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                                &QQuickItem::heightChanged, &QQuickItem::scaleChanged, &QQuickItem::rotationChanged})
                watching_ << connect(item, signal, this, &Follower::follow);
            // A new parent anywhere above changes the chain itself.
            watching_ << connect(item, &QQuickItem::parentChanged, this, &Follower::watch);
        }
    };
    if (target_) {
        watchChain(target_);
        watching_ << connect(target_, &QQuickItem::visibleChanged, this, &Follower::follow);
        watching_ << connect(target_, &QQuickItem::windowChanged, this, &Follower::follow);
        watching_ << connect(target_, &QObject::destroyed, this, &Follower::follow);
    }
    watchChain(parentItem());
    follow();
}

void Follower::follow()
{
    QQuickItem *over = parentItem();
    if (!target_ || !over || !target_->window() || target_->window() != window()) {
        setVisible(false);
        return;
    }
    // The target's own visibility counts its ancestors'.
    setVisible(target_->isVisible());
    const QRectF at = target_->mapRectToItem(over, QRectF(0, 0, target_->width(), target_->height()));
    setPosition(at.topLeft());
    setSize(at.size());
}

} // namespace zorvik
