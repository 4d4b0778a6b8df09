// The response envelope of every endpoint: the first byte picks a status.
#include "api/api.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 204, 301, 399, 400, 401, 403, 404, 429, 500, 502};
    const int status = statuses[data[0] % (sizeof(statuses) / sizeof(statuses[0]))];
    try {
        const zorvik::Json object = zorvik::Api::decodeEnvelope(status, fuzz::bytes(data + 1, size - 1));
        if (!object.is_object())
            __builtin_trap(); // a success is always an object
    } catch (const zorvik::ApiException &e) {
        if (!e.body.is_object())
            __builtin_trap(); // a failure's body is always an object
    }
    return 0;
}
