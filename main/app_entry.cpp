#include "app_entry.h"

#include "test_hooks.h"
#include "app_root.h"
#include "flag_provider.h"
#include "key_focus.h"
#include "kit_bridge.h"
#include "zorvik_app.h"
#include "app_state/app_state.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zorvik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zorvik_ModelsPlugin)

namespace zorvik {

namespace {

void loadFonts()
{
    QDirIterator it(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf")});
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFontDatabase::addApplicationFont(path) < 0)
            qWarning("could not load font %s", qPrintable(path));
    }
    QFont font(QStringLiteral("Vazirmatn"));
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);
}

} // namespace

bool startApplication(QQuickView &view, const std::vector<std::string> &arguments)
{
    Q_UNUSED(arguments); // handed over by the host; the client reads none

    loadFonts();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QGuiApplication::setApplicationName(QStringLiteral("Zorvik VPN"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zorvik"));

    auto *root = new ZorvikApp(&view);
    AppRoot::set(root);
    root->watchWindow(&view);
    KitBridge::instance()->attach(&root->state());
    KitBridge::instance()->setAnnouncementsHook([root] { root->openAnnouncements(); });
    KeyFocus::instance(); // watches input from the start
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    root->boot(); // runs on behind the splash

    // Qt 6.4 does not look in the resource root for modules by itself.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    FlagProvider::install(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor(0x06, 0x0A, 0x18));
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Zorvik/Screens/Main.qml")));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const auto &error : view.errors())
            qWarning("%s", qPrintable(error.toString()));
        return false;
    }
    TestInspector::attach(&view);
    return true;
}

} // namespace zorvik
