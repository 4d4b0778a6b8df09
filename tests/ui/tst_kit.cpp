// Qt Quick Tests of the shared kit.
#include "backdrop_provider.h"
#include "flag_provider.h"
#include "gradient_provider.h"
#include "picture_provider.h"
#include "shadow_provider.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Zorvik_KitPlugin)

class KitSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The product's font, so that measured text is the text users see;
        // once for the process (each test file gets an engine of its own, and
        // fonts added again while in use crash FreeType).
        static const bool fontsLoaded = [] {
            const QDir fonts(QStringLiteral(ZORVIK_SOURCE_DIR "/assets/fonts"));
            for (const QString &name : fonts.entryList({QStringLiteral("*.ttf")}))
                QFontDatabase::addApplicationFont(fonts.filePath(name));
            return true;
        }();
        Q_UNUSED(fontsLoaded);
        // Qt 6.4 does not look in the resource root for modules by itself.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        zorvik::BackdropProvider::install(engine);
        zorvik::FlagProvider::install(engine);
        zorvik::PictureProvider::install(engine);
        zorvik::GradientProvider::install(engine);
        zorvik::ShadowProvider::install(engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(kit, KitSetup)
#include "tst_kit.moc"
