// The host window: title, placement, hidden until the first frame.
#include "app_entry.h"
#include "host_window.h"

#include <QFontDatabase>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using zorvik::host::HostWindow;

// Each test builds its own HostWindow, so the title, opacity and reveal state of one test cannot
// carry over into the next.
class TestHostWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placementAndTitle()
    {
        HostWindow window;
        QVERIFY(window.createWindow(QStringLiteral("Zorvik VPN"), QPoint(80, 40), QSize(460, 860)));
        QCOMPARE(window.title(), QStringLiteral("Zorvik VPN"));
        QCOMPARE(window.framePosition(), QPoint(80, 40));
        // The size passed to createWindow is that of the whole frame. The client area plus the
        // margins on both sides must add up to 460 by 860, so a test of width() alone would fail
        // wherever the system draws a border.
        const QMargins m = window.frameMargins();
        QCOMPARE(window.width() + m.left() + m.right(), 460);
        QCOMPARE(window.height() + m.top() + m.bottom(), 860);
    }

    void revealedOnlyAfterFirstFrame()
    {
        HostWindow window;
        QVERIFY(window.createWindow(QStringLiteral("Zorvik VPN"), QPoint(80, 40), QSize(460, 860)));
        QVERIFY(zorvik::startApplication(window, {}));
        // Both spies are attached before the window is shown, or a signal sent early would go
        // uncounted.
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        QSignalSpy revealed(&window, &HostWindow::revealedChanged);
        window.showWhenFirstFrameDrawn();
        QVERIFY(!window.revealed());
        QCOMPARE(window.opacity(), 0.0); // no cloaking on Linux: transparent until drawn
        // The wait runs the event loop, which drawing needs, and returns at the first reveal or
        // after ten seconds.
        QVERIFY(revealed.wait(10000));
        QVERIFY(frames.count() >= 1);
        QVERIFY(window.revealed());
        QCOMPARE(window.opacity(), 1.0);
        QCOMPARE(revealed.count(), 1);
    }

    void uiIsRightToLeft()
    {
        HostWindow window;
        QVERIFY(window.createWindow(QStringLiteral("Zorvik VPN"), QPoint(80, 40), QSize(460, 860)));
        QVERIFY(zorvik::startApplication(window, {"--no-elevate"}));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QVERIFY(window.rootObject());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Vazirmatn")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
    }
};

QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
