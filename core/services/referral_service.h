#pragma once

#include "common/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zorvik {

class Api;

// The user's referral object, as the referral screen and the campaigns
// screen's invitation panel show it. Texts that are missing or not texts
// are empty; counts are cut toward zero.
struct Referral {
    QString code;
    QString link;
    QString shareText;
    qint64 days = 3; // the gift of each invitation
    qint64 invited = 0;
    qint64 purchased = 0;
    qint64 earnedDays = 0;
    bool canApply = false; // literal true only
};

// The referral programme's backend calls (the user's referral object, an
// inviter's code applied), each answer decoded once. ApiException passes
// through.
struct ReferralService {
    static Referral decode(const Json &object);
    // The reply to an applied code: the updated referral object when it is
    // one (it carries a text "code"), and the reply's "message", or
    // "ثبت شد.".
    struct Applied {
        std::optional<Referral> referral;
        QString message;
    };
    static Applied decodeApplied(const Json &reply);

    static QCoro::Task<Referral> load(Api &api);
    static QCoro::Task<Applied> apply(Api &api, QString code);
};

} // namespace zorvik
