/*
 * Keeps a tray icon and its menu in step with a TrayModel, using Qt's private platform classes.
 * The entries hold the menu's state whether or not a platform icon exists; refresh copies the
 * model into them and pushes them to the native items. Picks go the other way, through pick to the
 * model's trigger, and end in another refresh if the model reports a change. With ZORVIK_DBUS_TRAY
 * the icon is made only once a tray host is present, at once or later through hostMayHaveCome.
 */
#include "tray_icon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <utility>
#ifdef ZORVIK_DBUS_TRAY
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#endif
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformmenu.h>
#include <QtGui/qpa/qplatformsystemtrayicon.h>
#include <QtGui/qpa/qplatformtheme.h>

namespace zorvik {

namespace {
TrayIcon *g_current = nullptr;
#ifdef ZORVIK_DBUS_TRAY
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
#endif
} // namespace

// Asks in two steps, since the watcher service can run with no host registered to it. The property
// call blocks for up to 2 seconds; a timeout or an error reply counts as no host.
bool TrayIcon::hostPresent()
{
#ifdef ZORVIK_DBUS_TRAY
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcher))
        return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage
        && qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
#else
    return true;
#endif
}

void TrayIcon::watchForHost()
{
#ifdef ZORVIK_DBUS_TRAY
    // Qt asks for a tray host once, when the first icon is made, and keeps
    // the answer for the run: an icon made before a host is there would
    // never show. The icon is made once a host has come.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Two events can bring a host: the watcher service itself starting, seen here, or a host
    // registering with a watcher that already runs, caught by the signal below. Both end in
    // hostMayHaveCome, which asks again.
    auto *watch = new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watch, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::hostMayHaveCome);
    hostWatch_ = watch;
    bus.connect(QString(), QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostMayHaveCome()));
#endif
}

// Can be called several times, by either event and before a host is really there: it does nothing
// until hostPresent agrees, and nothing once an icon exists.
void TrayIcon::hostMayHaveCome()
{
    if (icon_ || !hostPresent())
        return;
#ifdef ZORVIK_DBUS_TRAY
    QDBusConnection::sessionBus().disconnect(QString(), QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                             QStringLiteral("StatusNotifierHostRegistered"), this,
                                             SLOT(hostMayHaveCome()));
    if (hostWatch_)
        hostWatch_->deleteLater(); // it may be the one telling us
    hostWatch_ = nullptr;
#endif
    makePlatformIcon();
    // The new menu items have no text yet; this fills them and sets the picture and tooltip.
    refresh();
}

TrayIcon::TrayIcon(TrayModel &model, QObject *parent)
    : QObject(parent)
    , model_(model)
{
    // Show, the connection, a separator, quit.
    for (const auto &[action, separator] :
         {std::pair{TrayModel::Action::Show, false}, std::pair{TrayModel::Action::Power, false},
          std::pair{TrayModel::Action::Quit, true}, std::pair{TrayModel::Action::Quit, false}}) {
        Entry entry;
        entry.action = action;
        entry.separator = separator;
        entries_.push_back(entry);
    }
    // The entries must be filled by now, as makePlatformIcon creates one native item for each of
    // them.
    if (hostPresent())
        makePlatformIcon();
    else
        watchForHost();
    connect(&model_, &TrayModel::changed, this, &TrayIcon::refresh);
    connect(&model_, &TrayModel::message, this, [this](const QString &title, const QString &text) {
        // Without an icon the message is dropped, not kept for later. With one it is asked to show
        // for 10000 ms.
        if (icon_ && icon_->supportsMessages())
            icon_->showMessage(title, text, picture_, QPlatformSystemTrayIcon::NoIcon, 10000);
    });
    refresh();
    // The newest instance is the one current() returns.
    g_current = this;
}

void TrayIcon::makePlatformIcon()
{
    QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    // Stays null when there is no theme or it offers no tray icon. The entries still follow the
    // model then, so offers, pick and menuTexts keep working.
    icon_.reset(theme ? theme->createPlatformSystemTrayIcon() : nullptr);
    if (icon_) {
        icon_->init();
        menu_.reset(icon_->createMenu());
        if (menu_) {
            // Tags tell the items apart and start at 1: with all four items made they are 1 to 4,
            // the separator having 3.
            quintptr tag = 1;
            for (Entry &entry : entries_) {
                entry.item = menu_->createMenuItem();
                if (!entry.item)
                    continue;
                entry.item->setTag(tag++);
                entry.item->setIsSeparator(entry.separator);
                if (!entry.separator) {
                    const TrayModel::Action action = entry.action;
                    connect(entry.item, &QPlatformMenuItem::activated, this, [this, action] { pick(action); });
                }
                menu_->insertMenuItem(entry.item, nullptr);
            }
            menu_->syncSeparatorsCollapsible(true);
            icon_->updateMenu(menu_.get());
        }
        connect(icon_.get(), &QPlatformSystemTrayIcon::activated, this,
                [this](QPlatformSystemTrayIcon::ActivationReason reason) {
                    // A click on the icon goes straight to the model, without the check in pick
                    // that the menu offers Show.
                    if (reason == QPlatformSystemTrayIcon::Trigger || reason == QPlatformSystemTrayIcon::DoubleClick)
                        model_.trigger(TrayModel::Action::Show);
                });
    }
}

TrayIcon::~TrayIcon()
{
    // A later instance may have taken the place, and must keep it.
    if (g_current == this)
        g_current = nullptr;
    // The icon down first (the tray host forgets it and its menu), then the
    // items out of the menu and the menu, then the icon object. The menu is
    // ours, as a widget menu owns its own: the icon only points at it.
    if (icon_)
        icon_->cleanup();
    for (Entry &entry : entries_) {
        if (entry.item) {
            // An entry has an item only if menu_ made it, so menu_ is not null here.
            menu_->removeMenuItem(entry.item);
            delete entry.item;
            entry.item = nullptr;
        }
    }
    menu_.reset();
    icon_.reset();
}

TrayIcon *TrayIcon::current()
{
    return g_current;
}

// Disabled entries are listed too, as they are still seen in the menu; hidden ones and the
// separator are not.
QStringList TrayIcon::menuTexts() const
{
    QStringList texts;
    for (const Entry &entry : entries_)
        if (entry.visible && !entry.separator)
            texts.append(entry.text);
    return texts;
}

bool TrayIcon::offers(TrayModel::Action action) const
{
    // The separator carries the Quit action as well, so it has to be skipped or it could answer
    // for the real Quit entry.
    for (const Entry &entry : entries_)
        if (!entry.separator && entry.action == action && entry.visible && entry.enabled)
            return true;
    return false;
}

// Checks the entry's state at the moment of the pick, so an action that was hidden or disabled in
// the meantime is refused with false.
bool TrayIcon::pick(TrayModel::Action action)
{
    if (!offers(action))
        return false;
    model_.trigger(action);
    return true;
}

void TrayIcon::push(Entry &entry)
{
    // No native item: the entry alone keeps the state, and a later makePlatformIcon followed by
    // refresh shows it.
    if (!entry.item)
        return;
    entry.item->setText(entry.text);
    entry.item->setEnabled(entry.enabled);
    entry.item->setVisible(entry.visible);
    menu_->syncMenuItem(entry.item);
}

void TrayIcon::refresh()
{
    const TrayModel::Status status = model_.status();
    toolTip_ = model_.tooltip();
    if (icon_) {
        picture_ = QIcon();
        // Several sizes, so that a close one can be chosen instead of scaling a single picture.
        for (const int size : {16, 20, 24, 32, 48, 64})
            picture_.addPixmap(QPixmap::fromImage(TrayModel::icon(status, size)));
        icon_->updateIcon(picture_);
        icon_->updateToolTip(toolTip_);
    }
    // Hide every action first, then show those the model lists. If it lists only Show and Quit,
    // Power stays hidden; one listed as disabled is visible but cannot be picked.
    for (Entry &entry : entries_)
        if (!entry.separator)
            entry.visible = false;
    for (const TrayModel::Item &item : model_.items()) {
        for (Entry &entry : entries_) {
            if (!entry.separator && entry.action == item.action) {
                entry.text = item.text;
                entry.enabled = item.enabled;
                entry.visible = true;
            }
        }
    }
    for (Entry &entry : entries_)
        push(entry);
}

} // namespace zorvik
