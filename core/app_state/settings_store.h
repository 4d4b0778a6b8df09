#pragma once

#include "app_state/settings_keys.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>

namespace zorvik {

// The persistent per-user key-value store: strings, truth values, integers
// and string lists. The registry under HKCU on Windows, an INI file in the
// user's configuration folder elsewhere. Never holds a password or the token.
class SettingsStore {
public:
    explicit SettingsStore(std::unique_ptr<QSettings> settings);
    // The user's store for this program.
    static std::unique_ptr<SettingsStore> open();
    // A store in an INI file of its own (tests, tools).
    static std::unique_ptr<SettingsStore> openFile(const QString &path);

    // Through the keys of settings_keys.h: the value stored (nullopt when
    // missing or of another type), the value or the key's fallback, and
    // the writes.
    template <typename T>
    std::optional<T> find(const SettingKey<T> &key) const;
    template <typename T>
    T value(const SettingKey<T> &key) const
    {
        return find(key).value_or(key.fallback);
    }
    template <typename T>
    void set(const SettingKey<T> &key, const T &value);
    template <typename T>
    bool contains(const SettingKey<T> &key) const
    {
        return contains(key.name);
    }
    template <typename T>
    void remove(const SettingKey<T> &key)
    {
        remove(key.name);
    }

    // By name: for tests and tools that read what is stored.
    bool contains(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);

    // Writes pending changes through to storage (for the writes that are
    // waited for). Returns false when storage refused them.
    bool flush();

    QString location() const { return settings_->fileName(); }

private:
    template <typename T>
    static constexpr bool kDependentFalse = false;

    // A lock file left by a writer that died is removed before a write.
    void beforeWrite();
    std::unique_ptr<QSettings> settings_;
};

template <typename T>
std::optional<T> SettingsStore::find(const SettingKey<T> &key) const
{
    if constexpr (std::is_same_v<T, QString>)
        return getString(key.name);
    else if constexpr (std::is_same_v<T, bool>)
        return getBool(key.name);
    else if constexpr (std::is_same_v<T, qint64>)
        return getInt(key.name);
    else if constexpr (std::is_same_v<T, QStringList>)
        return getStringList(key.name);
    else
        static_assert(kDependentFalse<T>, "no such kind of setting");
}

template <typename T>
void SettingsStore::set(const SettingKey<T> &key, const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        setString(key.name, value);
    else if constexpr (std::is_same_v<T, bool>)
        setBool(key.name, value);
    else if constexpr (std::is_same_v<T, qint64>)
        setInt(key.name, value);
    else if constexpr (std::is_same_v<T, QStringList>)
        setStringList(key.name, value);
    else
        static_assert(kDependentFalse<T>, "no such kind of setting");
}

} // namespace zorvik
