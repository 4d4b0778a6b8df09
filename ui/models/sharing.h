#pragma once

#include "api/api_exception.h"
#include "common/json.h"
#include "services/referral_service.h"
#include "user_action.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zorvik {

class Api;
class AppState;

// What the invitation screens (and the buy screen's copying) share: copying
// with its toast, the Telegram share address, the inviter's code.
struct Sharing {
    // Puts the text on the clipboard; false (and the clipboard left alone)
    // when there is nothing to copy.
    static bool copy(const QString &text);
    // https://{share host}/share/url?url={link}&text={text}, the link taken
    // out of the text (it travels on its own), each part percent-encoded
    // as a URI component (a "+" stays a plus: %2B).
    static QString telegramShareUrl(const QString &link, const QString &shareText);
    // Opens the share address of a referral (its link and share text); the
    // message of the failure's toast when nothing opened it.
    static std::optional<QString> shareTelegram(const Referral &referral);
    // Opens support in Telegram (the screens' Telegram buttons); the
    // message of the failure's toast when nothing opened it.
    static std::optional<QString> openSupportTelegram(AppState *state);
    // The first half of applying an inviter's code, as both invitation
    // screens do it: the code trimmed and sent while the model's busy flag
    // is up. Nothing when there was nothing to send, the model went away,
    // or the request failed (busy is then down again, the model redrawn
    // and the failure its error toast); else the decoded reply, with busy
    // still up: what follows is the screen's.
    template <typename Model>
    static QCoro::Task<std::optional<ReferralService::Applied>>
    applyCodeFor(Model *model, bool Model::*busy, void (Model::*redraw)(), Api &api, QString code)
    {
        code = code.trimmed();
        if (code.isEmpty() || model->*busy)
            co_return std::nullopt;
        QPointer<Model> self(model);
        model->*busy = true;
        (model->*redraw)();
        std::optional<ReferralService::Applied> applied;
        std::optional<ActionFailure> failure;
        try {
            applied = co_await ReferralService::apply(api, code);
        } catch (const ApiException &) {
            failure = UserAction::current();
        }
        if (!self)
            co_return std::nullopt;
        if (failure) {
            model->*busy = false;
            (model->*redraw)();
            Q_EMIT model->toast(failure->message, true);
            co_return std::nullopt;
        }
        co_return applied;
    }

    static const QString kCodeCopied;
    static const QString kShareTextCopied;
};

} // namespace zorvik
