// The support chat's answers: a fetch's message list and a send's stored
// message.
#include "fuzz_support.h"
#include "services/support_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto answer = fuzz::json(data, size);
    if (!answer)
        return 0;
    for (const zorvik::SupportMessage &m : zorvik::SupportService::decodeFetch(*answer))
        (void)m.text.size();
    (void)zorvik::SupportService::decodeSent(*answer);
    (void)zorvik::SupportService::decodeMessage(*answer);
    return 0;
}
