// The referral programme's answers: the referral object (alone, or inside
// the campaigns answer) and the reply to an applied code.
#include "fuzz_support.h"
#include "services/referral_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto answer = fuzz::json(data, size);
    if (!answer)
        return 0;
    (void)zorvik::ReferralService::decode(*answer).code.size();
    (void)zorvik::ReferralService::decodeApplied(*answer).message.size();
    if (const zorvik::Json *inner = zorvik::json::member(*answer, "referral"))
        (void)zorvik::ReferralService::decode(*inner);
    return 0;
}
