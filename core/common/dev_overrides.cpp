#include "common/dev_overrides.h"

#include <QtGlobal>

namespace zorvik {

std::optional<QString> devOverride(const char *name)
{
#if defined(ZORVIK_DEV_OVERRIDES)
    if (qEnvironmentVariableIsSet(name)) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
#else
    Q_UNUSED(name);
#endif
    return std::nullopt;
}

} // namespace zorvik
