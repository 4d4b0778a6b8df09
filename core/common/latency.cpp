#include "common/latency.h"

namespace zorvik::latency {

Class classify(std::optional<int> ms)
{
    if (!ms || *ms <= 0 || *ms >= 1000)
        return Danger;
    return *ms < 400 ? Success : Warning;
}

} // namespace zorvik::latency
