#include "tray_icon.h"

#include "tray_model.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace zorvik {

namespace {
TrayIcon *g_current = nullptr;
} // namespace

TrayIcon::TrayIcon(TrayModel &model, QObject *parent)
    : QObject(parent)
    , model_(model)
{
    menu_.setLayoutDirection(Qt::RightToLeft);
    menu_.setFont(QGuiApplication::font()); // the product's Persian face, not the style's
    icon_.setToolTip(TrayModel::kTitle);
    show_ = menu_.addAction(QString());
    power_ = menu_.addAction(QString());
    menu_.addSeparator();
    quit_ = menu_.addAction(QString());
    connect(show_, &QAction::triggered, this, [this] { model_.trigger(TrayModel::Action::Show); });
    connect(power_, &QAction::triggered, this, [this] { model_.trigger(TrayModel::Action::Power); });
    connect(quit_, &QAction::triggered, this, [this] { model_.trigger(TrayModel::Action::Quit); });
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            model_.trigger(TrayModel::Action::Show);
    });
    connect(&model_, &TrayModel::changed, this, &TrayIcon::refresh);
    connect(&model_, &TrayModel::message, this, [this](const QString &title, const QString &text) {
        icon_.showMessage(title, text, icon_.icon(), 10000);
    });
    refresh();
    icon_.show();
    g_current = this;
}

TrayIcon::~TrayIcon()
{
    if (g_current == this)
        g_current = nullptr;
}

TrayIcon *TrayIcon::current()
{
    return g_current;
}

void TrayIcon::refresh()
{
    const TrayModel::Status status = model_.status();
    QIcon picture;
    for (const int size : {16, 20, 24, 32, 48, 64})
        picture.addPixmap(QPixmap::fromImage(TrayModel::icon(status, size)));
    icon_.setIcon(picture);
    icon_.setToolTip(model_.tooltip());
    power_->setVisible(false);
    for (const TrayModel::Item &item : model_.items()) {
        QAction *action = item.action == TrayModel::Action::Show    ? show_
                          : item.action == TrayModel::Action::Power ? power_
                                                                    : quit_;
        action->setText(item.text);
        action->setEnabled(item.enabled);
        action->setVisible(true);
    }
}

} // namespace zorvik
