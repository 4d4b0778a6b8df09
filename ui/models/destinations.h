#pragma once

#include <qcoro/qcorotask.h>

namespace zorvik {

class AppState;

// The two places an account action leads that the window may or may not
// have: the buy screen and the support chat. For a signed-in user each is
// opened through the navigator (and the call completes when it is closed
// again); otherwise, or when the window has no such screen, the purchase
// bot or support in Telegram is opened instead. Throws OpenUrlError when
// nothing opened the address.
struct Destinations {
    static QCoro::Task<void> openBuy(AppState &state);
    static QCoro::Task<void> openSupport(AppState &state);
};

} // namespace zorvik
