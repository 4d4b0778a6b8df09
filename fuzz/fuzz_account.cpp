// The account object of sign-in, /v1/me and the tunnel answers.
#include "app_state/account.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto object = fuzz::json(data, size);
    if (!object)
        return 0;
    const zorvik::Account account(*object);
    (void)account.username();
    (void)account.active();
    (void)account.isTrial();
    (void)account.isVolume();
    (void)account.daysLeft();
    (void)account.expireAt();
    (void)account.maxDevices();
    (void)account.limited();
    (void)account.telegramLinked();
    (void)account.limitBytes();
    // Neither time left nor data used is ever shown negative.
    if (account.remainingText().contains(u'-') || account.usageText().contains(u'-'))
        __builtin_trap();
    return 0;
}
