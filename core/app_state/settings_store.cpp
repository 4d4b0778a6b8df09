#include "app_state/settings_store.h"

#include <QFile>

namespace zorvik {

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings))
{
}

std::unique_ptr<SettingsStore> SettingsStore::open()
{
#ifdef Q_OS_WIN
    const QSettings::Format format = QSettings::NativeFormat;
#else
    const QSettings::Format format = QSettings::IniFormat;
#endif
    return std::make_unique<SettingsStore>(std::make_unique<QSettings>(
        format, QSettings::UserScope, QStringLiteral("Zorvik"), QStringLiteral("Zorvik VPN")));
}

std::unique_ptr<SettingsStore> SettingsStore::openFile(const QString &path)
{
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
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // An INI file gives a one-element list back as a plain string.
        return QStringList{value.toString()};
    case QMetaType::UnknownType:
        // ...and an empty list as an invalid value.
        return QStringList();
    default:
        return value.toStringList();
    }
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    settings_->setValue(key, value);
}

void SettingsStore::setBool(const QString &key, bool value)
{
    settings_->setValue(key, value);
}

void SettingsStore::setInt(const QString &key, qint64 value)
{
    settings_->setValue(key, value);
}

void SettingsStore::setStringList(const QString &key, const QStringList &value)
{
    settings_->setValue(key, value);
}

void SettingsStore::remove(const QString &key)
{
    settings_->remove(key);
}

bool SettingsStore::flush()
{
    settings_->sync();
    // It holds the account and the session record: the owner's only.
    if (settings_->format() == QSettings::IniFormat)
        QFile::setPermissions(settings_->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings_->status() == QSettings::NoError;
}

} // namespace zorvik
