/*
 * Saves a picture of a window and closes it after a set time, each only when its environment
 * variable asks for it. The inspector is a child of the window, so it goes when the window does;
 * without ZORVIK_TEST_INSPECTOR, attach creates nothing.
 */
#include "test_inspector.h"

#include <QImage>
#include <QQuickWindow>
#include <QTimer>

namespace zorvik {

void TestInspector::attach(QQuickWindow *window)
{
#if defined(ZORVIK_TEST_INSPECTOR)
    new TestInspector(window);
#else
    Q_UNUSED(window);
#endif
}

TestInspector::TestInspector(QQuickWindow *window)
    : QObject(window)
    , window_(window)
{
    const QString shot = qEnvironmentVariable("ZORVIK_TEST_SCREENSHOT");
    const int delay = qEnvironmentVariableIntValue("ZORVIK_TEST_SCREENSHOT_DELAY_MS");
    if (!shot.isEmpty()) {
        // Shared with the lambda, which needs the handle to disconnect itself, so only the first
        // frame starts the timer.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(window, &QQuickWindow::frameSwapped, this, [this, shot, delay, connection] {
            disconnect(*connection);
            QTimer::singleShot(delay, this, [this, shot] {
                if (!window_->grabWindow().save(shot))
                    qWarning("test inspector: could not save %s", qPrintable(shot));
            });
        });
    }
    bool ok = false;
    // ok is false when unset, so 0 still means close.
    const int closeAfter = qEnvironmentVariableIntValue("ZORVIK_TEST_CLOSE_AFTER_MS", &ok);
    if (ok)
        QTimer::singleShot(closeAfter, window, &QWindow::close);
}

} // namespace zorvik
