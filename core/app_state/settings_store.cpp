#include "app_state/settings_store.h"

#include "zorvik_platform/process.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

namespace zorvik {

namespace {
// Qt's INI reader takes a quoted text that is left open, or a line that
// ends in a backslash, as going on into the next line, and so loses every
// value after it. Such a line (written by hand, or cut off by a crash)
// is left out before the file is read; the rest reads as it was written.
void mendIniFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray data = file.readAll();
    file.close();
    data.replace("\r\n", "\n");
    data.replace('\r', '\n');
    const QList<QByteArray> lines = data.split('\n');
    QByteArrayList kept;
    bool changed = false;
    for (QByteArray line : lines) {
        bool quoted = false;
        bool continued = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '\\') {
                if (i + 1 == line.size()) {
                    continued = true;
                    break;
                }
                ++i;
            } else if (line[i] == '"') {
                quoted = !quoted;
            }
        }
        if (quoted) {
            qWarning("settings: an unreadable value (%s) was left out", line.left(line.indexOf('=')).constData());
            changed = true;
            continue;
        }
        if (continued) {
            line.chop(1);
            changed = true;
        }
        kept.append(line);
    }
    if (!changed)
        return;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(kept.join('\n'));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.commit();
}

// Each write of an INI file is done under "<file>.lock". Qt takes such a
// lock for stale at once only when it names a process that is gone; one
// left empty (a writer killed between making the file and filling it in, or
// a power cut) it waits out for 30 s, and every write meanwhile stalls the
// program. A lock no live process holds is ours to remove. A writer locks
// its file the moment it makes it, so a young empty one is given a moment.
void clearDeadLock(const QString &iniPath)
{
    const QString lock = iniPath + QStringLiteral(".lock");
    const std::string native = QFile::encodeName(lock).toStdString();
    for (int round = 0; round < 30; ++round) {
        const QFileInfo info(lock);
        if (!info.exists() || platform::lockFileHolder(native) != platform::LockHolder::Nobody)
            return;
        const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
        if (info.size() > 0 || age < 0 || age >= 1000) {
            // Qt's own stale-lock removal is serialised by the same name.
            QLockFile removing(lock + QStringLiteral(".rmlock"));
            if (removing.tryLock(1000) && platform::lockFileHolder(native) == platform::LockHolder::Nobody) {
                qWarning("settings: a lock file nobody holds was removed");
                QFile::remove(lock);
            }
            return;
        }
        QThread::msleep(50);
    }
}
} // namespace

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings))
{
}

void SettingsStore::beforeWrite()
{
    if (settings_->format() == QSettings::IniFormat)
        clearDeadLock(settings_->fileName());
}

std::unique_ptr<SettingsStore> SettingsStore::open()
{
#ifdef Q_OS_WIN
    const QSettings::Format format = QSettings::NativeFormat;
#else
    const QSettings::Format format = QSettings::IniFormat;
#endif
    if (format == QSettings::IniFormat)
        mendIniFile(
            QSettings(format, QSettings::UserScope, QStringLiteral("Zorvik"), QStringLiteral("Zorvik VPN")).fileName());
    return std::make_unique<SettingsStore>(std::make_unique<QSettings>(
        format, QSettings::UserScope, QStringLiteral("Zorvik"), QStringLiteral("Zorvik VPN")));
}

std::unique_ptr<SettingsStore> SettingsStore::openFile(const QString &path)
{
    mendIniFile(path);
    return std::make_unique<SettingsStore>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

bool SettingsStore::contains(const QString &key) const
{
    return settings_->contains(key);
}

std::optional<QString> SettingsStore::getString(const QString &key) const
{
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant value = settings_->value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

std::optional<bool> SettingsStore::getBool(const QString &key) const
{
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant value = settings_->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text-based storage gives the value back as text.
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> SettingsStore::getInt(const QString &key) const
{
    if (!settings_->contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 number = settings_->value(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<QStringList> SettingsStore::getStringList(const QString &key) const
{
    if (!settings_->contains(key))
        return std::nullopt;
    const QVariant value = settings_->value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList: return value.toStringList();
    case QMetaType::QString:
        // An INI file gives a one-element list back as a plain string.
        return QStringList{value.toString()};
    case QMetaType::UnknownType:
        // ...and an empty list as an invalid value.
        return QStringList();
    default: return value.toStringList();
    }
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    beforeWrite();
    settings_->setValue(key, value);
}

void SettingsStore::setBool(const QString &key, bool value)
{
    beforeWrite();
    settings_->setValue(key, value);
}

void SettingsStore::setInt(const QString &key, qint64 value)
{
    beforeWrite();
    settings_->setValue(key, value);
}

void SettingsStore::setStringList(const QString &key, const QStringList &value)
{
    beforeWrite();
    settings_->setValue(key, value);
}

void SettingsStore::remove(const QString &key)
{
    beforeWrite();
    settings_->remove(key);
}

bool SettingsStore::flush()
{
    beforeWrite();
    settings_->sync();
    // It holds the account and the session record: the owner's only.
    if (settings_->format() == QSettings::IniFormat)
        QFile::setPermissions(settings_->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings_->status() == QSettings::NoError;
}

} // namespace zorvik
