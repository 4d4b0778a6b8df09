#pragma once

#include <QQuickPaintedItem>

namespace zorvik {

// The rings behind the power disc: a thin circle, a ring of 48 dashes that
// turns while busy, and a ripple while busy or connected. Repaints only
// when one of its three inputs changes.
class RingsPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double t READ t WRITE setT NOTIFY inputsChanged)
    Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY inputsChanged)
    // How many times it has painted, for tests and the benchmark.
    Q_PROPERTY(int paints READ paints NOTIFY painted)
public:
    explicit RingsPainter(QQuickItem *parent = nullptr);

    double t() const { return t_; }
    void setT(double t);
    bool connected() const { return connected_; }
    void setConnected(bool value);
    bool busy() const { return busy_; }
    void setBusy(bool value);
    int paints() const { return paints_; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void inputsChanged();
    void painted();

private:
    void changedInputs();
    double t_ = 0;
    bool connected_ = false;
    bool busy_ = false;
    int paints_ = 0;
};

} // namespace zorvik
