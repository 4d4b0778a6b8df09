#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zorvik {

class AppState;

// Root application object: lives for the whole process and owns the one
// AppState.
class ZorvikApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool booted READ booted NOTIFY bootedChanged)
public:
    explicit ZorvikApp(QObject *parent = nullptr);
    ~ZorvikApp() override;

    AppState &state() { return *state_; }
    bool booted() const { return booted_; }

    // Runs behind the splash: settings and account, then the backend's app
    // configuration and news.
    QCoro::Task<void> boot();

Q_SIGNALS:
    void bootedChanged();

private:
    std::unique_ptr<AppState> state_;
    bool booted_ = false;
};

} // namespace zorvik
