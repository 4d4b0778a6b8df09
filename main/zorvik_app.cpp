#include "zorvik_app.h"

#include "app_state/app_state.h"
#include "common/fa.h"
#include "destinations.h"
#include "model_context.h"
#include "navigator.h"
#include "tray_model.h"
#include "vpn/vpn_controller.h"
#include "win_proxy/win_proxy.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <QQuickWindow>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace zorvik {

ZorvikApp::ZorvikApp(QObject *parent)
    : ZorvikApp(std::make_unique<AppState>(), nullptr, parent)
{
}

ZorvikApp::ZorvikApp(std::unique_ptr<AppState> state, std::unique_ptr<VpnController> vpn, QObject *parent)
    : QObject(parent)
    , state_(std::move(state))
    , vpn_(std::move(vpn))
    , tray_(std::make_unique<TrayModel>(*state_))
{
    tray_->attach(vpn_.get());
    connect(tray_.get(), &TrayModel::showWindowRequested, this, &ZorvikApp::showWindow);
    connect(tray_.get(), &TrayModel::quitRequested, this, &ZorvikApp::quit);
    connect(state_.get(), &AppState::changed, this, &ZorvikApp::routeChanged);
    ModelContext::set(state_.get(), vpn_.get());
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ZorvikApp::applicationStateChanged);
}

ZorvikApp::~ZorvikApp() = default;

VpnController &ZorvikApp::vpn()
{
    if (!vpn_) {
        vpn_ = std::make_unique<VpnController>(*state_);
        tray_->attach(vpn_.get());
    }
    ModelContext::set(state_.get(), vpn_.get());
    return *vpn_;
}

void ZorvikApp::showWindow()
{
    if (!window_)
        return;
    window_->showNormal();
    window_->raise();
    window_->requestActivate();
}

void ZorvikApp::quit()
{
    if (window_)
        window_->close(); // the close takes a connection down first
    else
        QCoreApplication::quit();
}

ZorvikApp::Route ZorvikApp::route() const
{
    if (!lockFile_.isEmpty())
        return Route::LockBlocked;
    if (!booted_)
        return Route::Splash;
    if (state_->mustUpdate())
        return Route::Update;
    if (!state_->signedIn())
        return Route::Login;
    return Route::Home;
}

QString ZorvikApp::version() const
{
    return state_->version();
}

QString ZorvikApp::fa(const QString &text) const
{
    return zorvik::fa(text);
}

void ZorvikApp::openDownload()
{
    try {
        if (const auto url = state_->downloadUrl())
            AppState::openUrl(*url);
        else
            Destinations::openSupport(*state_);
    } catch (const std::exception &e) {
        qWarning("cannot open the download address: %s", e.what());
    }
}

void ZorvikApp::applicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active && !wasActive_)
        Q_EMIT foreground();
    wasActive_ = active;
}

QCoro::Task<void> ZorvikApp::boot()
{
    if (!lockFile_.isEmpty())
        co_return; // another client may own the settings and the tunnel
    QPointer<ZorvikApp> self(this);
    // The splash first: reading the keyring, the certificates and the
    // settings would otherwise delay its first frame.
    if (qobject_cast<QQuickWindow *>(window_.data()) && !shownSince_.isValid()) {
        co_await qCoro(this, &ZorvikApp::firstFrameShown, firstFrameCap);
        if (!self)
            co_return;
    }
    QElapsedTimer clock;
    clock.start();
    const qint64 shownBefore = shownSince_.isValid() ? shownSince_.elapsed() : 0;
    co_await state_->init();
    if (!self)
        co_return;
    // Before the controller starts: the user's own proxy settings, kept in
    // the settings store, come back if an earlier run left ours in force.
    co_await WinProxy::recover(&state_->settings());
    if (!self)
        co_return;
    // The splash shows the version: it is known from here on.
    Q_EMIT routeChanged();
    vpn().init(); // started, not waited for
    co_await state_->loadAppConfig();
    if (!self)
        co_return;
    state_->loadAnnouncements(); // started, not waited for
    // Counted from the first frame (or from the start of the boot when
    // there was none).
    const auto left = minimumSplash - std::chrono::milliseconds(clock.elapsed() + shownBefore);
    if (left.count() > 0) {
        // A precise timer: the default coarse one may fire up to 5 % early,
        // and the splash must last its minimum.
        QTimer rest;
        rest.setTimerType(Qt::PreciseTimer);
        rest.setSingleShot(true);
        rest.start(left);
        co_await qCoro(rest).waitForTimeout();
    }
    if (!self)
        co_return;
    booted_ = true;
    Q_EMIT bootedChanged();
    Q_EMIT routeChanged();
}

void ZorvikApp::watchWindow(QWindow *window)
{
    window_ = window;
    window->installEventFilter(this);
    if (auto *quick = qobject_cast<QQuickWindow *>(window))
        connect(quick, &QQuickWindow::frameSwapped, this, [this] {
            if (shownSince_.isValid())
                return;
            shownSince_.start();
            Q_EMIT firstFrameShown();
        });
}

QCoro::Task<void> ZorvikApp::prepareExit()
{
    if (vpn_)
        vpn_->stopPingTest();
    if (vpn_ && vpn_->state() != VpnController::VpnState::Disconnected)
        co_await vpn_->disconnect();
    exitAllowed_ = true;
}

void ZorvikApp::startExit()
{
    if (exiting_ || exitAllowed_)
        return;
    exiting_ = true;
    [](QPointer<ZorvikApp> self) -> QCoro::Task<void> {
        co_await self->prepareExit();
        if (!self)
            co_return;
        Q_EMIT self->exitReady();
        // Not from within the close that started it (taking the connection
        // down may not have to wait at all): a window does not close again
        // while its close is being delivered.
        if (self && self->closeWhenReady_ && self->window_)
            QMetaObject::invokeMethod(self->window_, &QWindow::close, Qt::QueuedConnection);
    }(this);
}

void ZorvikApp::finishNow(std::chrono::milliseconds cap)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::max<qint64>(0, qint64(cap.count()) - clock.elapsed()); };
    startExit();
    if (!exitAllowed_) {
        QEventLoop loop;
        connect(this, &ZorvikApp::exitReady, &loop, &QEventLoop::quit);
        QTimer::singleShot(cap, &loop, &QEventLoop::quit);
        loop.exec();
        if (!exitAllowed_)
            qWarning("the connection was still being taken down when the session ended");
    }
    exitAllowed_ = true;
    // The window is gone already; the backend's session is released (or a
    // given-up connect's answer awaited and released) within what is left
    // of the cap, and by the next run otherwise.
    const qint64 deadline = clock.elapsed() + std::min<qint64>(left(), kReleaseWait.count());
    while (vpn_ && !vpn_->backendSettled() && clock.elapsed() < deadline) {
        QEventLoop loop;
        connect(vpn_.get(), &VpnController::settled, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::milliseconds(deadline - clock.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (vpn_ && !vpn_->backendSettled())
        qDebug("the backend's session is left to the next run to release");
}

void ZorvikApp::endWithTheWindow()
{
    if (windowEnded_)
        return;
    windowEnded_ = true;
    Q_EMIT windowClosed();
}

bool ZorvikApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Close && exitAllowed_) {
        endWithTheWindow();
        return false;
    }
    if (watched == window_ && event->type() == QEvent::Close && !exitAllowed_) {
        const bool idle = !vpn_ || vpn_->state() == VpnController::VpnState::Disconnected;
        if (idle) {
            if (vpn_)
                vpn_->stopPingTest();
            exitAllowed_ = true;
            endWithTheWindow();
            return false;
        }
        // Take the connection down first, then close for real.
        event->ignore();
        closeWhenReady_ = true;
        startExit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zorvik
