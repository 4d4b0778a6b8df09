#include "zorvik_app.h"

#include "app_state/app_state.h"

#include <QDebug>

namespace zorvik {

ZorvikApp::ZorvikApp(QObject *parent)
    : QObject(parent)
    , state_(std::make_unique<AppState>())
{
}

ZorvikApp::~ZorvikApp() = default;

QCoro::Task<void> ZorvikApp::boot()
{
    co_await state_->init();
    co_await state_->loadAppConfig();
    state_->loadAnnouncements(); // started, not waited for
    booted_ = true;
    Q_EMIT bootedChanged();
}

} // namespace zorvik
