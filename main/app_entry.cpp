#include "app_entry.h"

#include "test_hooks.h"
#include "app_root.h"
#include "backdrop_provider.h"
#include "flag_provider.h"
#include "gradient_provider.h"
#include "picture_provider.h"
#include "shadow_provider.h"
#include "support_picture_provider.h"
#include "key_focus.h"
#include "kit_bridge.h"
#include "zorvik_app.h"
#include "single_instance.h"
#include "tray_icon.h"
#include "tray_model.h"
#include "app_state/app_state.h"
#include "vpn/vpn_controller.h"
#include "win_proxy/win_proxy.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QFontDatabase>
#include <QResource>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

Q_IMPORT_QML_PLUGIN(Zorvik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zorvik_ModelsPlugin)

namespace zorvik {

namespace {

// The fonts are stored uncompressed in the program: registered straight from
// its memory, not copied first.
void loadFonts()
{
    QDirIterator it(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf")});
    while (it.hasNext()) {
        const QString path = it.next();
        const QResource resource(path);
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()))
            : resource.uncompressedData();
        if (QFontDatabase::addApplicationFontFromData(data) < 0)
            qWarning("could not load font %s", qPrintable(path));
    }
    QFont font(QStringLiteral("Vazirmatn"));
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);
}

void setNames()
{
    QGuiApplication::setApplicationName(QStringLiteral("Zorvik VPN"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zorvik"));
}

// The data folder holds the core's log and records, the configuration
// folder the settings: both for the user alone, as is every file in them.
// On Windows they sit in the user's own profile already.
void ownFolders()
{
#ifdef Q_OS_UNIX
    const QString organisation = QCoreApplication::organizationName();
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto own = [&](const QString &folder, bool create) {
        if (folder.isEmpty() || (!create && !QFileInfo(folder).isDir()))
            return;
        QDir().mkpath(folder);
        QFile::setPermissions(folder, owner);
        // The organisation's folder above it is ours as well.
        const QFileInfo parent(QFileInfo(folder).absolutePath());
        if (parent.fileName() == organisation)
            QFile::setPermissions(parent.absoluteFilePath(), owner);
    };
    own(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), true);
    own(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + organisation, true);
    own(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), false);
#endif
}

SingleInstance *instance = nullptr;
bool instanceBlocked = false;

#ifdef Q_OS_UNIX
// SIGTERM ends the client as closing its window does: the connection is
// taken down and the system proxy given back first.
int termPipe[2] = {-1, -1};

void onTerm(int)
{
    const char byte = 1;
    (void)!::write(termPipe[1], &byte, 1);
}

void closeOnTerm(QQuickView &view)
{
    if (::pipe(termPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, &view);
    QObject::connect(notifier, &QSocketNotifier::activated, &view, [&view, notifier] {
        char byte = 0;
        (void)!::read(termPipe[0], &byte, 1);
        notifier->setEnabled(false);
        view.close();
    });
    struct sigaction action { };
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}
#endif

} // namespace

int runRecovery()
{
    setNames();
    ownFolders();
    SingleInstance guard(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (!guard.claimAfterQuit(30000)) {
        qWarning("recovery: the running client did not quit, or its lock file cannot be taken");
        return 1;
    }
    auto recover = []() -> QCoro::Task<int> {
        AppState state;
        co_await state.init();
        co_await WinProxy::recover(&state.settings());
        VpnController vpn(state);
        co_await vpn.init();
        // A tunnel left running is taken over once its core answers; one
        // that cannot be was stopped by the start-up checks already.
        for (int i = 0; i < 50 && vpn.state() == VpnController::VpnState::Disconnected && vpn.core().pid(); ++i)
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (vpn.state() != VpnController::VpnState::Disconnected)
            co_await vpn.disconnect();
        // The sessions to release (this one, and any an earlier run left).
        for (int i = 0; i < 50 && !vpn.backendSettled(); ++i)
            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await WinProxy::recover(&state.settings());
        if (state.initialised())
            state.settings().flush();
        co_return 0;
    };
    return QCoro::waitFor(recover());
}

QImage appIcon()
{
    return PictureProvider::read(QStringLiteral("app_icon"));
}

void endSession(int capMs)
{
    if (ZorvikApp *root = AppRoot::get())
        root->finishNow(std::chrono::milliseconds(capMs));
}

bool claimSingleInstance()
{
    setNames();
    ownFolders();
    instance = new SingleInstance(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), qApp);
    const SingleInstance::Claim claim = instance->claim();
    instanceBlocked = claim == SingleInstance::Claim::Blocked;
    return claim != SingleInstance::Claim::Running;
}

bool startApplication(QQuickView &view, const std::vector<std::string> &arguments)
{
    Q_UNUSED(arguments); // handed over by the host; the client reads none

    loadFonts();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    setNames();
#ifdef Q_OS_UNIX
    closeOnTerm(view);
#endif

    auto *root = new ZorvikApp(&view);
    if (instanceBlocked)
        root->setLockBlocked(instance->lockFile());
    AppRoot::set(root);
    root->watchWindow(&view);
    if (instance) {
        QObject::connect(instance, &SingleInstance::showRequested, root, &ZorvikApp::showWindow);
        QObject::connect(instance, &SingleInstance::quitRequested, root, &ZorvikApp::quit);
    }
    // Whatever ends the application without its window being closed (the
    // desktop session's end, a quit from elsewhere) ends the connection
    // first, as the close does.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, root, [root] { root->finishNow(std::chrono::seconds(5)); });
    // Closing the window ends the application. Qt would end it by itself
    // only for a window that was on screen up to its close, and a close
    // asked for from within another one is left out.
    QObject::connect(root, &ZorvikApp::windowClosed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The tray icon is drawn from a picture, which the first frame does not
    // wait for: the tray comes once that frame is on screen (or after 2 s,
    // should no frame ever come).
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !instanceBlocked) {
        const auto makeTray = [root] {
            if (!TrayIcon::current())
                new TrayIcon(root->tray(), root);
        };
        QObject::connect(root, &ZorvikApp::firstFrameShown, root, makeTray, Qt::QueuedConnection);
        QTimer::singleShot(2000, root, makeTray);
    }
    KitBridge::instance()->attach(&root->state());
    KeyFocus::instance(); // watches input from the start
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    root->boot(); // runs on behind the splash

    // Qt 6.4 does not look in the resource root for modules by itself.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    BackdropProvider::install(view.engine());
    FlagProvider::install(view.engine());
    PictureProvider::install(view.engine());
    GradientProvider::install(view.engine());
    ShadowProvider::install(view.engine());
    SupportPictureProvider::install(view.engine());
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
