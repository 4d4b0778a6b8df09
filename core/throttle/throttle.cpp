#include "throttle/throttle.h"

namespace zorvik {

QCoro::Task<void> Throttle::stop()
{
    if (!active_)
        co_return;
    active_ = false;
    // No channel to invoke on this platform; a missing native side is fine.
    co_return;
}

} // namespace zorvik
