#pragma once

#include <QObject>

class QQuickWindow;

namespace zorvik {

// Test hooks of builds made with ZORVIK_TEST_INSPECTOR; a release build
// contains none of it. Driven by the environment:
//   ZORVIK_INSPECTOR=port:secret      listen on 127.0.0.1:port for commands
//                                     that carry the secret (see README)
//   ZORVIK_TEST_SCREENSHOT=file.png   save the window once it has drawn
//   ZORVIK_TEST_SCREENSHOT_DELAY_MS   wait this long after the first frame
//   ZORVIK_TEST_CLOSE_AFTER_MS        close the window like a user would
//   ZORVIK_TEST_WINDOW_SIZE=WxH       start at another window size
class TestInspector : public QObject {
    Q_OBJECT
public:
    static void attach(QQuickWindow *window);

private:
    explicit TestInspector(QQuickWindow *window);
    QQuickWindow *window_;
};

} // namespace zorvik
