#pragma once

#include "common/json.h"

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
    // Opens the share address of a referral object ("link", "share_text");
    // the message of the failure's toast when nothing opened it.
    static std::optional<QString> shareTelegram(const Json &referral);
    // Opens support in Telegram (the screens' Telegram buttons); the
    // message of the failure's toast when nothing opened it.
    static std::optional<QString> openSupportTelegram(AppState *state);
    // POST /v1/referral/apply with the code; ApiException as the request's.
    static QCoro::Task<Json> applyInviterCode(Api &api, QString code);
    // The apply reply's "message", or "ثبت شد.".
    static QString appliedMessage(const Json &reply);

    static const QString kCodeCopied;
    static const QString kShareTextCopied;
};

} // namespace zorvik
