#pragma once

#include "tray_model.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QPlatformMenu;
class QPlatformMenuItem;
class QPlatformSystemTrayIcon;
QT_END_NAMESPACE

namespace zorvik {

// The system tray icon and its menu, drawn from the tray model through the
// platform's own tray: the notification area and a native menu on Windows,
// a StatusNotifier item with its exported menu on Linux. Without a tray
// host there is no icon; the menu's items are kept all the same.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(TrayModel &model, QObject *parent = nullptr);
    ~TrayIcon() override;

    // The one in use, for the test inspector.
    static TrayIcon *current();
    // Whether the platform put an icon up.
    bool shown() const { return icon_ != nullptr; }
    // Whether it took a menu of its own.
    bool hasMenu() const { return menu_ != nullptr; }
    const QString &toolTip() const { return toolTip_; }
    // The menu's visible items, separators left out, in their order.
    QStringList menuTexts() const;
    // Whether the menu has a visible, enabled item for the action.
    bool offers(TrayModel::Action action) const;
    // That item picked, as when the user clicks it; false when there is
    // none.
    bool pick(TrayModel::Action action);

    // Whether a tray host is there to show an icon (on Linux a StatusNotifier
    // watcher with a host; always on Windows).
    static bool hostPresent();

private Q_SLOTS:
    void hostMayHaveCome();

private:
    void makePlatformIcon();
    void watchForHost();
    struct Entry {
        TrayModel::Action action = TrayModel::Action::Show;
        bool separator = false;
        QString text;
        bool enabled = true;
        bool visible = true;
        QPlatformMenuItem *item = nullptr; // owned, when the platform has a menu
    };
    void refresh();
    void push(Entry &entry);

    TrayModel &model_;
    std::unique_ptr<QPlatformSystemTrayIcon> icon_;
    std::unique_ptr<QPlatformMenu> menu_;
    std::vector<Entry> entries_;
    QString toolTip_;
    QIcon picture_;                // the icon's, also shown with a notification
    QObject *hostWatch_ = nullptr; // a child of ours while a host is awaited
};

} // namespace zorvik
