// The reference the client's start-up, memory and drawing are measured
// against: a bare Qt Quick window of the client's size with one Persian
// text in the client's font, and with "rings" also the client's power
// rings (the same painted item) turning as while connected. Prints
// "first-frame MS" (the monotonic clock, as QElapsedTimer) once its first
// frame is on screen, then runs until it is killed.
#include "rings_painter.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const bool rings = argc > 1 && std::strcmp(argv[1], "rings") == 0;
    QFontDatabase::addApplicationFont(QStringLiteral(ZORVIK_SOURCE_DIR "/assets/fonts/Vazirmatn-Regular.ttf"));
    QGuiApplication::setFont(QFont(QStringLiteral("Vazirmatn")));
    qmlRegisterType<zorvik::RingsPainter>("Bare", 1, 0, "Rings");

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor(0x06, 0x0A, 0x18));
    view.resize(460, 860);
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [] {
        static bool once = false;
        if (!once) {
            once = true;
            printf(
                "first-frame %lld\n", (long long)[] {
                    QElapsedTimer now;
                    now.start();
                    return now.msecsSinceReference();
                }());
            fflush(stdout);
        }
    });
    const QByteArray qml =
        QByteArray("import QtQuick\nimport Bare\nRectangle {\n color: '#060A18'\n"
                   " Text { anchors.horizontalCenter: parent.horizontalCenter; y: 120; color: 'white';"
                   " font.pointSize: 15; text: 'برای اتصال بزنید' }\n")
        + (rings ? " Rings { width: 230; height: 230; anchors.centerIn: parent; connected: true\n"
                   "   NumberAnimation on t { from: 0; to: 1; duration: 1600; loops: Animation.Infinite } }\n"
                 : "")
        + "}\n";
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl(QStringLiteral("bare.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    view.show();
    return app.exec();
}
