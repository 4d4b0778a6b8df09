#pragma once

#include <QObject>
#include <QElapsedTimer>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QWindow;

namespace zorvik {

class AppState;
class TrayModel;
class VpnController;
struct AppStateEnvironment;
struct VpnTimings;

// Root application object: lives for the whole process and owns the one
// AppState and the one VpnController. Runs the boot behind the splash and
// decides which top-level screen is shown.
class ZorvikApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool booted READ booted NOTIFY bootedChanged)
    Q_PROPERTY(Route route READ route NOTIFY routeChanged)
    Q_PROPERTY(QString version READ version NOTIFY routeChanged)
    Q_PROPERTY(QString lockFile READ lockFile CONSTANT)
public:
    enum class Route { Splash, Update, Login, Home, LockBlocked };
    Q_ENUM(Route)

    explicit ZorvikApp(QObject *parent = nullptr);
    ZorvikApp(std::unique_ptr<AppState> state, std::unique_ptr<VpnController> vpn, QObject *parent = nullptr);
    ~ZorvikApp() override;

    AppState &state() { return *state_; }
    // Created on first use, as the boot's controller step does.
    VpnController &vpn();
    bool booted() const { return booted_; }
    Route route() const;
    QString version() const;

    // The single-instance lock could neither be read nor replaced: nothing
    // is started, and the window says which file is in the way. Set before
    // the boot.
    void setLockBlocked(const QString &lockFile) { lockFile_ = lockFile; }
    QString lockFile() const { return lockFile_; }

    // Persian digits, for the screens.
    Q_INVOKABLE QString fa(const QString &text) const;
    // The update page's button: the installer when there is one, else support.
    Q_INVOKABLE void openDownload();
    // The news screen, from the bell, the news banner and the menu.

    // The application came back to the foreground; observed here once and
    // handed to the screens that reload on it.
    void applicationStateChanged(Qt::ApplicationState state);

    // Behind the splash: system proxy, state, controller, configuration,
    // news. With a window watched, it begins once the splash is on screen
    // (nothing of it is needed for the first frame), and the splash stays
    // at least minimumSplash from then on.
    QCoro::Task<void> boot();
    std::chrono::milliseconds minimumSplash{1200};
    // How long boot waits for a first frame that does not come (a window
    // that cannot draw): then it goes on regardless.
    std::chrono::milliseconds firstFrameCap{3000};

    // The exit request: a connection that is up or being made is taken down
    // before the window may close. Installed on the window by the entry point.
    void watchWindow(QWindow *window);
    QCoro::Task<void> prepareExit();
    bool exitAllowed() const { return exitAllowed_; }
    // Ends what the exit needs ended, once, whoever asks first.
    void startExit();
    // The session is ending (or the application quits without the window
    // being closed): the same exit, waited for here, at most cap long.
    void finishNow(std::chrono::milliseconds cap);
    // How long the end waits for the backend to confirm a release.
    static constexpr std::chrono::milliseconds kReleaseWait{3000};

    // The system tray's state and menu.
    TrayModel &tray() { return *tray_; }
    void showWindow();
    // The tray's quit: as closing the window.
    void quit();

Q_SIGNALS:
    void bootedChanged();
    void routeChanged();
    void foreground();
    // The exit's clean-up is done; the window may close.
    void exitReady();
    // The watched window's first frame is on screen.
    void firstFrameShown();
    // The window's close went through (after the connection was taken
    // down, if there was one); once per run. The application ends with it.
    void windowClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's close was let through: the application ends.
    void endWithTheWindow();
    std::unique_ptr<AppState> state_;
    std::unique_ptr<VpnController> vpn_;
    QString lockFile_;
    bool booted_ = false;
    bool exitAllowed_ = false;
    bool exiting_ = false;
    bool closeWhenReady_ = false;
    bool windowEnded_ = false;
    std::unique_ptr<TrayModel> tray_;
    bool wasActive_ = true;
    QPointer<QWindow> window_;
    QElapsedTimer shownSince_; // since the first frame, once there was one
};

} // namespace zorvik
