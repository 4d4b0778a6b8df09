// The server catalogue of /v1/servers: both tiers, as the client reads them.
#include "app_state/catalogue.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto answer = fuzz::json(data, size);
    if (!answer)
        return 0;
    try {
        const QList<zorvik::CountryGroup> groups = zorvik::parseGroups(zorvik::json::member(*answer, "groups"));
        const zorvik::Json *tier = zorvik::json::member(*answer, "fanous");
        if (tier && tier->is_object())
            (void)zorvik::parseGroups(zorvik::json::member(*tier, "groups"));
        for (const zorvik::CountryGroup &group : groups)
            for (const zorvik::Server &server : group.servers)
                (void)server.name.size();
    } catch (const zorvik::CatalogueFormatError &) {
        // a malformed catalogue: the client answers "bad_response"
    }
    return 0;
}
