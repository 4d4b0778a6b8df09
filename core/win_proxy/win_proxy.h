#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace zorvik {

class SettingsStore;

// The system proxy in proxy-only mode: pointed at the tunnel core's local
// HTTP inbound after a connection, and given back to the user when our
// connection ends or when this client's setting is found left over.
// Windows: the per-user Internet Settings through System32's reg.exe and
// WinINet. Linux: GNOME's proxy settings through GLib's settings, where the
// schema is installed. Both in the platform layer, run off the UI thread.
//
// The user's own values are remembered in the settings store before our
// setting is first written ("proxy_backup"), so that a crash does not lose
// them; they are put back wherever ours still stand. The operations run one
// at a time, in the order they were asked for.
class WinProxy {
public:
    // A TCP connection to 127.0.0.1:10808 opens within 2 s.
    static QCoro::Task<bool> httpReady();
    // True when every value was written.
    static QCoro::Task<bool> useHttp(SettingsStore *store = nullptr);
    // At start-up; never fails.
    static QCoro::Task<void> recover(SettingsStore *store = nullptr);
    // After a connection ends: the user's values back where ours still
    // stand (without remembered values: our setting switched off). True when
    // it changed something.
    static QCoro::Task<bool> switchOff(SettingsStore *store = nullptr);
    // Whether our setting is in force now.
    static QCoro::Task<bool> inForce();

    // Whether GNOME's proxy settings can be used here.
    static bool gnomeAvailable();
};

} // namespace zorvik
