#pragma once

#include <QGuiApplication>
#include <QQuickView>

#include <string>
#include <vector>

namespace zorvik::host {

// The one top-level window of the program. Its placement is given in
// logical pixels for the whole frame; it stays unseen until the first frame
// has been drawn into it.
class HostWindow : public QQuickView {
    Q_OBJECT
    Q_PROPERTY(bool revealed READ revealed NOTIFY revealedChanged)
public:
    HostWindow();
    ~HostWindow() override;

    // Creates the native window with the title and frame placement and
    // applies the title-bar theme. Returns false when creation failed.
    bool createWindow(const QString &title, QPoint origin, QSize frameSize);

    // Maps the window without showing it; it appears on the first frame.
    void showWhenFirstFrameDrawn();

    bool revealed() const { return revealed_; }

Q_SIGNALS:
    void revealedChanged();

private:
    void reveal();
    void applyTitleBarTheme();

    bool revealed_ = false;
    bool cloaked_ = false;
    class ThemeWatcher;
    ThemeWatcher *themeWatcher_ = nullptr;
};

// Runs the host after the Windows start-up steps: creates the window, starts
// the application module in it and runs the event loop. Returns the
// process's exit code.
int run(QGuiApplication &app, const std::vector<std::string> &arguments);

} // namespace zorvik::host
