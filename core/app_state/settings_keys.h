#pragma once

#include <QString>
#include <QStringList>

namespace zorvik {

// A key of the settings store: its name in storage, the type of its value
// and the value that holds while the key is missing.
template <typename T>
struct SettingKey {
    QString name;
    T fallback{};
};

// Every key the client keeps in its settings store (SettingsStore), with
// what it serves. Code reads and writes settings through these and
// SettingsStore's typed accessors; nothing else names a key.
// Stored names never change: installed clients hold them.
namespace settings {

// The account object as the backend sent it, as JSON text: written at every
// account update, read at start, removed at sign-out.
inline const SettingKey<QString> account{QStringLiteral("account")};
// The token as an earlier version stored it in the clear: read once at
// start, moved into the secret store and removed.
inline const SettingKey<QString> legacyToken{QStringLiteral("token")};
// The chosen location: a server id, or "fsmart" for the automatic choice
// (selectServer; read at start).
inline const SettingKey<QString> server{QStringLiteral("server"), QStringLiteral("fsmart")};
// Set once the older default "smart" has been moved to "fsmart" at start.
inline const SettingKey<bool> autoFanous{QStringLiteral("auto_fanous"), false};
// The favourite servers' ids (toggleFavorite; read at start).
inline const SettingKey<QStringList> favorites{QStringLiteral("favorites")};
// Whether Iranian sites go around the tunnel (setBypassIran; read at start).
inline const SettingKey<bool> bypassIran{QStringLiteral("bypass_iran"), true};
// The highest announcement id the user has seen (markAnnouncementsSeen;
// read at start).
inline const SettingKey<qint64> seenAnnouncement{QStringLiteral("seen_ann"), 0};
// This device's identity, sent with every sign-in (loadDevice).
inline const SettingKey<QString> deviceId{QStringLiteral("device_id")};
// The running tunnel session as JSON text, adopted or released by the next
// run after a crash (VpnController).
inline const SettingKey<QString> vpnSession{QStringLiteral("vpn_session")};
// Sessions whose release the backend has not confirmed yet, as a JSON
// list, tried again at the next start (VpnController).
inline const SettingKey<QString> vpnRelease{QStringLiteral("vpn_release")};
// The system proxy's values from before the client's own, as a JSON
// object, to be put back after a crash (WinProxy).
inline const SettingKey<QString> proxyBackup{QStringLiteral("proxy_backup")};

} // namespace settings
} // namespace zorvik
