#include "test_hooks.h"

#if defined(ZORVIK_TEST_INSPECTOR)

#include "app_root.h"
#include "tray_icon.h"
#include "tray_model.h"

#include "app_state/clipboard.h"
#include "app_state/url_opener.h"
#include "support_model.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zorvik {

namespace {

// Every item under the window, in drawing order (children after parents).
void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    out.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

// One JSON object a line in, one a line out. Every command carries the
// run's secret; a line without it closes the connection.
class InspectorServer : public QObject {
public:
    InspectorServer(QQuickWindow *window, quint16 port, QByteArray secret)
        : QObject(window)
        , window_(window)
        , secret_(std::move(secret))
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // The longest wait between two frames since the last reset: a
        // stall of the window shows here.
        connect(window_, &QQuickWindow::frameSwapped, this, [this] {
            if (firstFrameAt_ < 0)
                firstFrameAt_ = [] {
                    QElapsedTimer now;
                    now.start();
                    return now.msecsSinceReference();
                }();
            if (sinceFrame_.isValid())
                longestFrameGap_ = std::max(longestFrameGap_, sinceFrame_.elapsed());
            ++frames_;
            sinceFrame_.start();
        });
        // What the client would hand to a browser or put on the clipboard
        // is kept for the driver instead ("opened", "clipboard").
        UrlOpener::setLauncher([this](const QUrl &url, UrlOpener::Mode) {
            opened_.append(url.toString());
            return true;
        });
        Clipboard::setWriter([this](const QString &text) { copied_.append(text); });
        if (!server_.listen(QHostAddress::LocalHost, port)) {
            // Nobody could drive this run: end it, so that the test starts
            // another on a free port.
            qWarning("test inspector: cannot listen on 127.0.0.1:%u", port);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(3); });
        }
    }

private:
    static bool sameSecret(const QByteArray &a, const QByteArray &b)
    {
        if (a.size() != b.size())
            return false;
        unsigned char diff = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            diff |= static_cast<unsigned char>(a[i] ^ b[i]);
        return diff == 0;
    }

    void readFrom(QTcpSocket *socket)
    {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (line.isEmpty())
                continue;
            const QJsonObject command = QJsonDocument::fromJson(line).object();
            if (!sameSecret(command.value(u"secret").toString().toUtf8(), secret_)) {
                socket->write(R"({"ok":false,"error":"refused"})"
                              "\n");
                socket->disconnectFromHost();
                return;
            }
            QJsonObject answer = run(command);
            socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        }
    }

    // The shown item of that name: visible ones first, the last drawn of
    // them (the top screen of the navigator, an open dialog).
    QQuickItem *find(const QString &name) const
    {
        QList<QQuickItem *> items;
        collect(window_->contentItem(), items);
        QQuickItem *hidden = nullptr;
        QQuickItem *shown = nullptr;
        for (QQuickItem *item : items) {
            if (item->objectName() != name)
                continue;
            if (item->isVisible() && item->opacity() > 0)
                shown = item;
            else if (!hidden)
                hidden = item;
        }
        return shown ? shown : hidden;
    }

    static QQuickItem *inputOf(QQuickItem *item)
    {
        QList<QQuickItem *> items;
        collect(item, items);
        for (QQuickItem *candidate : items)
            if (candidate->flags() & QQuickItem::ItemAcceptsInputMethod)
                return candidate;
        return item;
    }

    static QJsonObject fail(const QString &error) { return {{"ok", false}, {"error", error}}; }

    static QJsonValue toJson(QVariant value)
    {
        // QML objects and lists held in "var" properties.
        if (value.metaType() == QMetaType::fromType<QJSValue>())
            value = value.value<QJSValue>().toVariant();
        if (value.canConvert<QObject *>() && value.value<QObject *>())
            return value.value<QObject *>()->objectName();
        QJsonValue json = QJsonValue::fromVariant(value);
        if (json.isNull() && value.isValid())
            return value.toString();
        return json;
    }

    using Command = QJsonObject (InspectorServer::*)(const QJsonObject &);
    using ItemCommand = QJsonObject (InspectorServer::*)(const QJsonObject &, QQuickItem *);

    // The commands by name: those of the window, and those of the named
    // item ({"name": ...}), found by find().
    static const QHash<QString, Command> &commands()
    {
        static const QHash<QString, Command> table{
            {QStringLiteral("screenshot"), &InspectorServer::onScreenshot},
            {QStringLiteral("close"), &InspectorServer::onClose},
            {QStringLiteral("window"), &InspectorServer::onWindow},
            {QStringLiteral("pickFile"), &InspectorServer::onPickFile},
            {QStringLiteral("opened"), &InspectorServer::onOpened},
            {QStringLiteral("clipboard"), &InspectorServer::onClipboard},
            {QStringLiteral("tray"), &InspectorServer::onTray},
            {QStringLiteral("quit-application"), &InspectorServer::onQuitApplication},
            {QStringLiteral("stats"), &InspectorServer::onStats},
            {QStringLiteral("focused"), &InspectorServer::onFocused},
            {QStringLiteral("unnamedControls"), &InspectorServer::onUnnamedControls},
            {QStringLiteral("keys"), &InspectorServer::onKeys},
        };
        return table;
    }
    static const QHash<QString, ItemCommand> &itemCommands()
    {
        static const QHash<QString, ItemCommand> table{
            {QStringLiteral("find"), &InspectorServer::onFind},
            {QStringLiteral("props"), &InspectorServer::onProps},
            {QStringLiteral("reveal"), &InspectorServer::onReveal},
            {QStringLiteral("click"), &InspectorServer::onClick},
            {QStringLiteral("wheel"), &InspectorServer::onWheel},
            {QStringLiteral("type"), &InspectorServer::onType},
        };
        return table;
    }

    QJsonObject run(const QJsonObject &command)
    {
        const QString cmd = command.value(u"cmd").toString();
        if (const Command handler = commands().value(cmd))
            return (this->*handler)(command);
        const ItemCommand handler = itemCommands().value(cmd);
        if (!handler)
            return fail(QStringLiteral("unknown command"));
        QQuickItem *item = find(command.value(u"name").toString());
        if (!item && cmd != u"find")
            return fail(QStringLiteral("not found"));
        return (this->*handler)(command, item);
    }

    QJsonObject onScreenshot(const QJsonObject &command)
    {
        const QString path = command.value(u"path").toString();
        return window_->grabWindow().save(path) ? QJsonObject{{"ok", true}} : fail(QStringLiteral("not saved"));
    }

    QJsonObject onClose(const QJsonObject &)
    {
        // As a user closing the window; answered before it goes.
        QTimer::singleShot(0, window_, &QWindow::close);
        return {{"ok", true}};
    }

    QJsonObject onWindow(const QJsonObject &command)
    {
        // {"visible": false} hides the window (as when sent to the tray),
        // true shows it again; without it, only the answer: whether the
        // window is shown.
        if (command.contains(u"visible")) {
            if (command.value(u"visible").toBool())
                window_->show();
            else
                window_->hide();
        }
        return {{"ok", true}, {"shown", window_->isVisible()}};
    }

    QJsonObject onPickFile(const QJsonObject &command)
    {
        // The next picture picker answers with this file, as if the
        // user had chosen it.
        SupportModel::feedPickedFile(command.value(u"path").toString());
        return {{"ok", true}};
    }

    QJsonObject onOpened(const QJsonObject &) { return {{"ok", true}, {"urls", QJsonArray::fromStringList(opened_)}}; }

    QJsonObject onClipboard(const QJsonObject &)
    {
        return {{"ok", true}, {"texts", QJsonArray::fromStringList(copied_)}};
    }

    QJsonObject onTray(const QJsonObject &command)
    {
        // What the tray shows and offers; {"action": "show" | "power" |
        // "quit"} picks a menu item first, as the user would.
        ZorvikApp *root = AppRoot::get();
        if (!root)
            return fail(QStringLiteral("no application"));
        TrayModel &tray = root->tray();
        if (command.contains(u"action")) {
            const QString name = command.value(u"action").toString();
            const std::optional<TrayModel::Action> action = name == u"show" ? std::optional(TrayModel::Action::Show)
                : name == u"power"                                          ? std::optional(TrayModel::Action::Power)
                : name == u"quit"                                           ? std::optional(TrayModel::Action::Quit)
                                                                            : std::nullopt;
            // Through the icon's menu where there is an icon, else as
            // the model offers it.
            TrayIcon *icon = TrayIcon::current();
            bool offered = false;
            if (action && icon)
                offered = icon->offers(*action);
            else if (action)
                for (const auto &item : tray.items())
                    offered = offered || (item.action == *action && item.enabled);
            if (!offered)
                return fail(QStringLiteral("not in the menu"));
            // After the answer: a quit may end the process.
            QTimer::singleShot(0, &tray, [&tray, a = *action] {
                if (TrayIcon *now = TrayIcon::current())
                    now->pick(a);
                else
                    tray.trigger(a);
            });
        }
        QJsonArray items;
        for (const auto &item : tray.items())
            items.append(QJsonObject{{"text", item.text}, {"enabled", item.enabled}});
        QJsonObject answer{{"ok", true},
                           {"status", TrayModel::statusName(tray.status())},
                           {"tooltip", tray.tooltip()},
                           {"items", items},
                           {"message", tray.lastMessage()}};
        const QString sheet = command.value(u"iconsShot").toString();
        if (!sheet.isEmpty()) {
            // Every state's picture at two sizes, side by side.
            const QList<TrayModel::Status> all{TrayModel::Status::SignedOut, TrayModel::Status::Disconnected,
                                               TrayModel::Status::Connecting, TrayModel::Status::Connected,
                                               TrayModel::Status::Restricted};
            QImage out(int(all.size()) * 80, 112, QImage::Format_ARGB32);
            out.fill(QColor(0x20, 0x24, 0x30));
            QPainter p(&out);
            for (int i = 0; i < all.size(); ++i) {
                p.drawImage(8 + i * 80, 8, TrayModel::icon(all[i], 64));
                p.drawImage(28 + i * 80, 80, TrayModel::icon(all[i], 24));
            }
            p.end();
            if (!out.save(sheet))
                return fail(QStringLiteral("not saved"));
        }
        if (TrayIcon *icon = TrayIcon::current()) {
            answer.insert(u"iconShown", icon->shown());
            answer.insert(u"nativeMenu", icon->hasMenu());
            answer.insert(u"iconTooltip", icon->toolTip());
            answer.insert(u"menu", QJsonArray::fromStringList(icon->menuTexts()));
        }
        return answer;
    }

    QJsonObject onQuitApplication(const QJsonObject &)
    {
        // As the desktop session's end: the application quits without
        // its window being closed.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return {{"ok", true}};
    }

    QJsonObject onStats(const QJsonObject &command)
    {
        // Items alive under the window (screens, sheets, rows), the
        // popups and the frame figures; "reset" starts the frame figures again.
        QList<QQuickItem *> items;
        collect(window_->contentItem(), items);
        // Popups alive (dialogs, sheets), shown or not, by name.
        QJsonArray popups;
        for (QObject *object : window_->contentItem()->findChildren<QObject *>()) {
            if (object->inherits("QQuickPopup"))
                popups.append(object->objectName());
        }
        // firstFrameAt: when the first frame was on screen, on the
        // monotonic clock (milliseconds), for start-up measurements.
        QJsonObject answer{{"ok", true},
                           {"items", int(items.size())},
                           {"frames", frames_},
                           {"firstFrameAt", double(firstFrameAt_)},
                           {"longestFrameGapMs", double(longestFrameGap_)},
                           {"popups", popups}};
        if (command.value(u"reset").toBool()) {
            frames_ = 0;
            longestFrameGap_ = 0;
            sinceFrame_.invalidate();
        }
        return answer;
    }

    QJsonObject onFocused(const QJsonObject &)
    {
        // The item with the keyboard focus: its name (or its type, when it
        // has none), whether it is shown, and its accessible name.
        QQuickItem *focused = window_->activeFocusItem();
        if (!focused)
            return {{"ok", true}, {"found", false}};
        return {{"ok", true},
                {"found", true},
                {"name",
                 focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                 : focused->objectName()},
                {"visible", focused->isVisible()},
                {"text", focused->property("text").toString()}};
    }

    QJsonObject onUnnamedControls(const QJsonObject &)
    {
        // The controls Tab can reach on screen that a screen reader
        // would announce without a name.
        QAccessible::setActive(true);
        QList<QQuickItem *> items;
        collect(window_->contentItem(), items);
        QJsonArray unnamed;
        for (QQuickItem *item : items) {
            if (!item->activeFocusOnTab() || !item->isVisible() || !item->isEnabled() || item->opacity() <= 0)
                continue;
            // Password edits are left out: Qt 6.4 reports no name for
            // them here whatever the item declares (seen on the login
            // screen's password field, whose name is its hint).
            if (item->property("echoMode").isValid() && item->property("echoMode").toInt() != 0)
                continue;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
            if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                            : item->objectName());
        }
        return {{"ok", true}, {"unnamed", unnamed}};
    }

    QJsonObject onKeys(const QJsonObject &command)
    {
        QQuickItem *target = nullptr;
        if (command.contains(u"name") && !(target = find(command.value(u"name").toString())))
            return fail(QStringLiteral("not found"));
        if (target)
            inputOf(target)->forceActiveFocus(Qt::OtherFocusReason);
        for (const QJsonValue key : command.value(u"keys").toArray())
            if (!pressKey(key.toString()))
                return fail(QStringLiteral("unknown key ") + key.toString());
        return {{"ok", true}};
    }

    QJsonObject onFind(const QJsonObject &, QQuickItem *item)
    {
        if (!item)
            return {{"ok", true}, {"found", false}};
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return {{"ok", true}, {"found", true},      {"visible", item->isVisible()}, {"x", r.x()},
                {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
    }

    QJsonObject onProps(const QJsonObject &command, QQuickItem *item)
    {
        QJsonObject values;
        for (const QJsonValue prop : command.value(u"props").toArray()) {
            const QByteArray key = prop.toString().toUtf8();
            values.insert(prop.toString(), toJson(item->property(key.constData())));
        }
        return {{"ok", true}, {"props", values}};
    }

    QJsonObject onReveal(const QJsonObject &, QQuickItem *item)
    {
        reveal(item);
        return {{"ok", true}};
    }

    QJsonObject onClick(const QJsonObject &, QQuickItem *item)
    {
        // As a user would: scrolled to first when it lies outside its
        // scrolling area.
        reveal(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        click(centre);
        return {{"ok", true}};
    }

    QJsonObject onWheel(const QJsonObject &command, QQuickItem *item)
    {
        // The mouse wheel turned over the item's centre: {"dy": 120} is
        // one notch up (towards the start), negative ones down.
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QPoint delta(0, command.value(u"dy").toInt(-120));
        QWheelEvent wheel(at, window_->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window_, &wheel);
        return {{"ok", true}};
    }

    QJsonObject onType(const QJsonObject &command, QQuickItem *item)
    {
        // Whatever takes text inside the item (a field's text input).
        QQuickItem *focus = inputOf(item);
        focus->forceActiveFocus(Qt::OtherFocusReason);
        for (const QChar c : command.value(u"text").toString())
            sendKey(focus, 0, QString(c));
        return {{"ok", true}};
    }

    // Scrolls every scrolling area around the item until the item is in
    // view (stops at each area's ends).
    static void reveal(QQuickItem *item)
    {
        // Rows, columns and lists lay out when they are polished before the
        // next frame: do it now, innermost first, or an item that has just
        // grown would seem out of reach of its list.
        for (QQuickItem *outer = item->parentItem(); outer; outer = outer->parentItem())
            outer->ensurePolished();
        for (QQuickItem *area = item->parentItem(); area; area = area->parentItem()) {
            if (!area->inherits("QQuickFlickable"))
                continue;
            const QRectF r = item->mapRectToItem(area, QRectF(0, 0, item->width(), item->height()));
            if (r.top() >= 0 && r.bottom() <= area->height())
                continue;
            const qreal contentY = area->property("contentY").toReal();
            const qreal originY = area->property("originY").toReal();
            const qreal most = originY + std::max<qreal>(0, area->property("contentHeight").toReal() - area->height());
            const qreal wanted = contentY + r.center().y() - area->height() / 2;
            area->setProperty("contentY", std::clamp(wanted, originY, most));
        }
    }

    void click(QPointF at)
    {
        const QPointF global = window_->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window_, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window_, &release);
    }

    void sendKey(QObject *target, int key, const QString &text)
    {
        if (!target)
            target = window_;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QGuiApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QGuiApplication::sendEvent(target, &release);
    }

    bool pressKey(const QString &name)
    {
        static const QHash<QString, int> keys{
            {QStringLiteral("Tab"), Qt::Key_Tab},
            {QStringLiteral("Backtab"), Qt::Key_Backtab},
            {QStringLiteral("Return"), Qt::Key_Return},
            {QStringLiteral("Enter"), Qt::Key_Enter},
            {QStringLiteral("Space"), Qt::Key_Space},
            {QStringLiteral("Escape"), Qt::Key_Escape},
            {QStringLiteral("Backspace"), Qt::Key_Backspace},
            {QStringLiteral("Up"), Qt::Key_Up},
            {QStringLiteral("Down"), Qt::Key_Down},
            {QStringLiteral("Left"), Qt::Key_Left},
            {QStringLiteral("Right"), Qt::Key_Right},
        };
        const auto it = keys.find(name);
        if (it == keys.end())
            return false;
        const QString text = *it == Qt::Key_Space             ? QStringLiteral(" ")
            : (*it == Qt::Key_Return || *it == Qt::Key_Enter) ? QStringLiteral("\r")
                                                              : QString();
        // Key events go to the window, which hands them to the focus item
        // and lets the application see them (keyboard navigation mode).
        QKeyEvent press(QEvent::KeyPress, *it, Qt::NoModifier, text);
        QGuiApplication::sendEvent(window_, &press);
        QKeyEvent release(QEvent::KeyRelease, *it, Qt::NoModifier, text);
        QGuiApplication::sendEvent(window_, &release);
        return true;
    }

    QQuickWindow *window_;
    QByteArray secret_;
    QTcpServer server_;
    QStringList opened_;
    QStringList copied_;
    QElapsedTimer sinceFrame_;
    qint64 longestFrameGap_ = 0;
    int frames_ = 0;
    qint64 firstFrameAt_ = -1;
};

} // namespace

void TestInspector::attach(QQuickWindow *window)
{
    new TestInspector(window);
}

TestInspector::TestInspector(QQuickWindow *window)
    : QObject(window)
    , window_(window)
{
    const QString shot = qEnvironmentVariable("ZORVIK_TEST_SCREENSHOT");
    const int delay = qEnvironmentVariableIntValue("ZORVIK_TEST_SCREENSHOT_DELAY_MS");
    if (!shot.isEmpty()) {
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
    const int closeAfter = qEnvironmentVariableIntValue("ZORVIK_TEST_CLOSE_AFTER_MS", &ok);
    if (ok)
        QTimer::singleShot(closeAfter, window, &QWindow::close);

    // A window size other than the default, for pictures of wide layouts.
    const QStringList size = qEnvironmentVariable("ZORVIK_TEST_WINDOW_SIZE").split(u'x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        window->resize(size[0].toInt(), size[1].toInt());

    // port:secret; a secret is required, and it must not be trivially short.
    const QString setting = qEnvironmentVariable("ZORVIK_INSPECTOR");
    const qsizetype colon = setting.indexOf(u':');
    if (colon > 0) {
        const quint16 port = setting.left(colon).toUShort();
        const QByteArray secret = setting.mid(colon + 1).toUtf8();
        if (port != 0 && secret.size() >= 8)
            new InspectorServer(window, port, secret);
        else
            qWarning("test inspector: ZORVIK_INSPECTOR must be port:secret with a secret of 8 or more characters");
    }
}

} // namespace zorvik

#else

namespace zorvik {

void TestInspector::attach(QQuickWindow *)
{
}

} // namespace zorvik

#endif
