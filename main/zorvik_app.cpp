#include "zorvik_app.h"

#include "app_state/app_state.h"
#include "common/fa.h"
#include "vpn/vpn_controller.h"
#include "win_proxy/win_proxy.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QWindow>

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
{
    connect(state_.get(), &AppState::changed, this, &ZorvikApp::routeChanged);
}

ZorvikApp::~ZorvikApp() = default;

VpnController &ZorvikApp::vpn()
{
    if (!vpn_)
        vpn_ = std::make_unique<VpnController>(*state_);
    return *vpn_;
}

ZorvikApp::Route ZorvikApp::route() const
{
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

QString ZorvikApp::username() const
{
    return state_->account() ? state_->account()->username() : QString();
}

void ZorvikApp::openDownload()
{
    try {
        if (const auto url = state_->downloadUrl())
            AppState::openUrl(*url);
        else
            state_->openSupport();
    } catch (const std::exception &e) {
        lastError_ = QString::fromUtf8(e.what());
        Q_EMIT lastErrorChanged();
    }
}

void ZorvikApp::signIn(const QString &username, const QString &password)
{
    if (busy_)
        return;
    busy_ = true;
    Q_EMIT busyChanged();
    [](QPointer<ZorvikApp> self, QString username, QString password) -> QCoro::Task<void> {
        QString error;
        try {
            co_await self->state_->login(username, password);
        } catch (const ApiException &e) {
            error = e.message;
        }
        if (!self)
            co_return;
        self->busy_ = false;
        self->lastError_ = error;
        Q_EMIT self->busyChanged();
        Q_EMIT self->lastErrorChanged();
    }(this, username, password);
}

void ZorvikApp::signOut()
{
    [](QPointer<ZorvikApp> self) -> QCoro::Task<void> {
        if (self->vpn_ && self->vpn_->state() != VpnController::VpnState::Disconnected)
            co_await self->vpn_->disconnect();
        if (self)
            co_await self->state_->logout();
    }(this);
}

QCoro::Task<void> ZorvikApp::boot()
{
    QElapsedTimer clock;
    clock.start();
    QPointer<ZorvikApp> self(this);
    co_await WinProxy::recover();
    co_await state_->init();
    if (!self)
        co_return;
    // The splash shows the version: it is known from here on.
    Q_EMIT routeChanged();
    vpn().init(); // started, not waited for
    co_await state_->loadAppConfig();
    if (!self)
        co_return;
    state_->loadAnnouncements(); // started, not waited for
    const auto left = minimumSplash - std::chrono::milliseconds(clock.elapsed());
    if (left.count() > 0)
        co_await QCoro::sleepFor(left);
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
}

QCoro::Task<void> ZorvikApp::prepareExit()
{
    if (vpn_ && vpn_->state() != VpnController::VpnState::Disconnected)
        co_await vpn_->disconnect();
    exitAllowed_ = true;
}

bool ZorvikApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Close && !exitAllowed_) {
        const bool idle = !vpn_ || vpn_->state() == VpnController::VpnState::Disconnected;
        if (idle) {
            exitAllowed_ = true;
            return false;
        }
        // Take the connection down first, then close for real.
        event->ignore();
        if (!exiting_) {
            exiting_ = true;
            [](QPointer<ZorvikApp> self) -> QCoro::Task<void> {
                co_await self->prepareExit();
                if (self && self->window_)
                    self->window_->close();
            }(this);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zorvik
