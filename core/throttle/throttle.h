#pragma once

#include <qcoro/qcorotask.h>

namespace zorvik {

// The hook of a native traffic throttle ("ir.zorvik.vpn/throttle"). The
// desktop client has no native side for it and never sets the active mark,
// so stop() returns at once.
class Throttle {
public:
    static QCoro::Task<void> stop();
    static bool active() { return active_; }

private:
    static inline bool active_ = false;
};

} // namespace zorvik
