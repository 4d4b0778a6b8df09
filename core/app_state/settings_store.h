#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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
    // A lock file left by a writer that died is removed before a write.
    void beforeWrite();
    std::unique_ptr<QSettings> settings_;
};

} // namespace zorvik
