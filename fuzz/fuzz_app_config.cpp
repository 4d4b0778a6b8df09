// The app configuration and its rules: version limits, promotion,
// referral and campaign switches, download and support addresses.
#include "app_state/app_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::application();
    static zorvik::AppState *state = [] {
        zorvik::AppStateEnvironment env;
        return new zorvik::AppState(std::move(env));
    }();
    const QByteArray input = fuzz::bytes(data, size);
    // Two version texts, split at the first NUL.
    const qsizetype cut = input.indexOf('\0');
    if (cut >= 0) {
        const QString a = QString::fromUtf8(input.left(cut));
        const QString b = QString::fromUtf8(input.mid(cut + 1));
        const int ab = zorvik::AppState::compareVersions(a, b);
        if (ab != -zorvik::AppState::compareVersions(b, a) || ab < -1 || ab > 1)
            __builtin_trap();
    }
    const auto config = zorvik::json::parse(input);
    if (!config || !config->is_object())
        return 0;
    state->applyAppConfig(*config);
    (void)state->mustUpdate();
    (void)state->promoBadge(1800000000);
    (void)state->promoBadge(std::nullopt);
    (void)state->referralEnabled();
    (void)state->campaignsEnabled();
    (void)state->campaignsCount();
    (void)state->downloadUrl();
    (void)state->botUsername();
    return 0;
}
