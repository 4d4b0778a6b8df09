// The news of /v1/announcements.
#include "app_state/announcement.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto answer = fuzz::json(data, size);
    if (!answer)
        return 0;
    const zorvik::Json *items = zorvik::json::member(*answer, "items");
    if (!items || !items->is_array())
        items = &*answer;
    if (items->is_array())
        for (const zorvik::Json &item : *items)
            if (const auto announcement = zorvik::Announcement::fromJson(item))
                (void)announcement;
    (void)zorvik::Announcement::fromJson(*answer);
    return 0;
}
