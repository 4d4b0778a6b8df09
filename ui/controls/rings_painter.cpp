#include "rings_painter.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace zorvik {

namespace {
const QColor kBrandBlue(0x2F, 0x6B, 0xFF);
const QColor kBrandCyan(0x22, 0xD3, 0xEE);

QColor alpha(QColor colour, double a)
{
    colour.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return colour;
}
} // namespace

RingsPainter::RingsPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RingsPainter::setT(double t)
{
    if (t == t_)
        return;
    t_ = t;
    changedInputs();
}

void RingsPainter::setConnected(bool value)
{
    if (value == connected_)
        return;
    connected_ = value;
    changedInputs();
}

void RingsPainter::setBusy(bool value)
{
    if (value == busy_)
        return;
    busy_ = value;
    changedInputs();
}

void RingsPainter::changedInputs()
{
    Q_EMIT inputsChanged();
    update();
}

void RingsPainter::paint(QPainter *painter)
{
    ++paints_;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    painter->setBrush(Qt::NoBrush);

    // 1. The thin circle.
    painter->setPen(QPen(alpha(kBrandBlue, 0.35), 1.4));
    painter->drawEllipse(centre, 92, 92);

    // 2. 48 dashes of 3.75 degrees, turning once a cycle while busy. Qt
    // counts angles anticlockwise, so the angle is negated to turn clockwise
    // on screen, the direction of increasing angle.
    painter->setPen(QPen(alpha(connected_ ? kBrandCyan : kBrandBlue, 0.45), 2, Qt::SolidLine, Qt::FlatCap));
    const double rotation = busy_ ? t_ * 360.0 : 0.0;
    const QRectF ring(centre.x() - 108, centre.y() - 108, 216, 216);
    for (int i = 0; i < 48; ++i) {
        const double start = i * 360.0 / 48 + rotation;
        painter->drawArc(ring, int(std::lround(-start * 16)), int(std::lround(-3.75 * 16)));
    }

    // 3. The ripple.
    if (busy_ || connected_) {
        const double radius = 78 + 38 * t_;
        const double a = (1 - t_) * (connected_ && !busy_ ? 0.35 : 0.6);
        painter->setPen(QPen(alpha(kBrandCyan, a), 2));
        painter->drawEllipse(centre, radius, radius);
    }
    Q_EMIT painted();
}

} // namespace zorvik
