#include "host_window.h"

#include "app_entry.h"
#include "zorvik_platform/platform.h"
#include "zorvik_platform/session_end.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zorvik::host {

// Messages Windows sends the window itself: a colour change re-applies the
// title-bar theme; at the end of the user's session (log off, shut down,
// restart) the connection is taken down and the system proxy given back
// before the system may end the process.
class HostWindow::ThemeWatcher : public QAbstractNativeEventFilter {
public:
    explicit ThemeWatcher(HostWindow *window)
        : window_(window)
        , sessionEnd_("Zorvik VPN: در حال قطع اتصال و برگرداندن تنظیمات پراکسی…",
                      [] { zorvik::endSession(kSessionEndCapMs); })
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override
    {
#ifdef Q_OS_WIN
        if (eventType == "windows_generic_MSG") {
            const MSG *msg = static_cast<const MSG *>(message);
            if (msg->hwnd != reinterpret_cast<HWND>(window_->winId()))
                return false;
            if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
                window_->applyTitleBarTheme();
            std::intptr_t answer = 0;
            if (sessionEnd_.handle(msg->hwnd, msg->message, msg->wParam, &answer)) {
                *result = answer;
                return true;
            }
        }
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
        Q_UNUSED(result);
#endif
        return false;
    }

private:
    // Windows waits about five seconds for a window that holds the end
    // with a reason before it offers to end it anyway.
    static constexpr int kSessionEndCapMs = 4500;
    [[maybe_unused]] HostWindow *window_; // (read on Windows only)
    platform::SessionEndHandler sessionEnd_;
};

HostWindow::HostWindow()
    : themeWatcher_(new ThemeWatcher(this))
{
    QGuiApplication::instance()->installNativeEventFilter(themeWatcher_);
}

HostWindow::~HostWindow()
{
    QGuiApplication::instance()->removeNativeEventFilter(themeWatcher_);
    delete themeWatcher_;
}

bool HostWindow::createWindow(const QString &title, QPoint origin, QSize frameSize)
{
    setTitle(title);
    // Qt scales logical pixels by the monitor's DPI itself (per-monitor
    // aware through the manifest), so the placement is given unscaled.
    resize(frameSize);
    create();
    if (!handle())
        return false;
    // The size is for the whole frame: take the decorations off the client
    // area once the native window knows them.
    const QMargins frame = frameMargins();
    resize(frameSize.width() - frame.left() - frame.right(), frameSize.height() - frame.top() - frame.bottom());
    setFramePosition(origin);
    applyTitleBarTheme();
    return true;
}

void HostWindow::showWhenFirstFrameDrawn()
{
    // Qt renders nothing into a hidden window. Show it cloaked where the
    // system can (Windows), transparent elsewhere, and uncover it when the
    // first frame has been presented.
    connect(this, &QQuickWindow::frameSwapped, this, &HostWindow::reveal, Qt::SingleShotConnection);
    cloaked_ = platform::setWindowCloaked(reinterpret_cast<void *>(winId()), true);
    if (!cloaked_)
        setOpacity(0.0);
    showNormal();
    update();
}

void HostWindow::reveal()
{
    // The icon is a picture to decode: the first frame does not wait for it.
    // It is set here, just before the window is uncovered.
    setIcon(QIcon(QPixmap::fromImage(appIcon())));
    if (cloaked_)
        platform::setWindowCloaked(reinterpret_cast<void *>(winId()), false);
    else
        setOpacity(1.0);
    revealed_ = true;
    Q_EMIT revealedChanged();
}

void HostWindow::applyTitleBarTheme()
{
    platform::applyTitleBarTheme(reinterpret_cast<void *>(winId()));
}

int run(QGuiApplication &app, const std::vector<std::string> &arguments)
{
    if (!zorvik::claimSingleInstance())
        return 0; // the running client comes to the front instead
    HostWindow window;
    if (!window.createWindow(QStringLiteral("Zorvik VPN"), QPoint(80, 40), QSize(460, 860)))
        return 1;
    if (!zorvik::startApplication(window, arguments))
        return 1;
    window.showWhenFirstFrameDrawn();
    const int code = app.exec();
    return code == 0 ? 0 : 1;
}

} // namespace zorvik::host
