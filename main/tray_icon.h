#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace zorvik {

class TrayModel;

// The system tray icon and its menu, drawn from the tray model. Needs a
// QApplication (widgets); the window itself stays Qt Quick.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(TrayModel &model, QObject *parent = nullptr);
    ~TrayIcon() override;

    // The one in use, for the test inspector.
    static TrayIcon *current();
    QMenu &menu() { return menu_; }
    QSystemTrayIcon &icon() { return icon_; }

private:
    void refresh();

    TrayModel &model_;
    QSystemTrayIcon icon_;
    QMenu menu_;
    QAction *show_ = nullptr;
    QAction *power_ = nullptr;
    QAction *quit_ = nullptr;
};

} // namespace zorvik
