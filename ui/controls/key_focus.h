#pragma once

#include <QObject>
#include <QQmlEngine>

namespace zorvik {

// Whether the user is navigating with the keyboard: set by a navigation key
// (Tab, Backtab, arrows), cleared by a mouse press or a touch. Focus rings
// are drawn only while it is true.
class KeyFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool mode READ mode NOTIFY modeChanged)
public:
    static KeyFocus *instance();
    static KeyFocus *create(QQmlEngine *, QJSEngine *);

    bool mode() const { return mode_; }

Q_SIGNALS:
    void modeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyFocus(QObject *parent);
    void setMode(bool mode);
    bool mode_ = false;
};

} // namespace zorvik
