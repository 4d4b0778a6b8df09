/*
 * Leads a user with an account to a screen through the navigator and everyone else to Telegram,
 * using the bool from show() to choose the fallback.
 */
#include "destinations.h"

#include "navigator.h"

#include "app_state/app_state.h"

#include <QPointer>

namespace zorvik {

QCoro::Task<void> Destinations::openBuy(AppState &state)
{
    QPointer<AppState> held(&state);
    if (state.account()) {
        const bool shown = co_await Navigator::instance()->show(QStringLiteral("buy"));
        // A closed screen and a vanished state both end here; only a screen that was not shown
        // goes on to the bot.
        if (shown || !held)
            co_return;
    }
    co_await held->openBuyBot();
}

QCoro::Task<void> Destinations::openSupport(AppState &state)
{
    QPointer<AppState> held(&state);
    if (state.account()) {
        const bool shown = co_await Navigator::instance()->show(QStringLiteral("support"));
        if (!held)
            co_return;
        if (shown) {
            held->loadSupportUnread(); // started, not waited for
            co_return;
        }
    }
    held->openSupportTelegram();
}

} // namespace zorvik
