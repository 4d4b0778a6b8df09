#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zorvik {

// The system proxy in proxy-only mode: pointed at the tunnel core's local
// HTTP inbound after a connection, switched off when this client's setting
// is found left over. Windows: the per-user Internet Settings through "reg"
// and WinINet (in the platform layer, run off the UI thread). Linux: GNOME's
// proxy settings through gsettings, where present.
class WinProxy {
public:
    // A TCP connection to 127.0.0.1:10808 opens within 2 s.
    static QCoro::Task<bool> httpReady();
    // True when every value was written.
    static QCoro::Task<bool> useHttp();
    // At start-up; never fails.
    static QCoro::Task<void> recover();
    // After a connection ends: switches the setting off while it still
    // points at the core. True when it did.
    static QCoro::Task<bool> switchOff();

    // Whether GNOME's proxy settings can be used here.
    static bool gnomeAvailable();
};

} // namespace zorvik
