#include "zorvik_platform/proxy_values.h"

namespace zorvik::platform::proxy {

namespace {
std::optional<std::string> valueOf(const Values &values, const std::string &key)
{
    const auto it = values.find(key);
    return it == values.end() ? std::nullopt : it->second;
}

bool holdsOurs(const Shape &shape, const Values &current, const std::string &key)
{
    return valueOf(current, key) == valueOf(shape.ours, key);
}
} // namespace

bool isOurs(const Shape &shape, const Values &current)
{
    return holdsOurs(shape, current, shape.switchKey) && holdsOurs(shape, current, shape.addressKey);
}

Values userValues(const Shape &shape, const Values &current)
{
    Values user;
    for (const auto &[key, ours] : shape.ours) {
        const auto value = valueOf(current, key);
        user[key] = key != shape.switchKey && value == ours ? std::nullopt : value;
    }
    if (holdsOurs(shape, current, shape.addressKey))
        user[shape.switchKey] = shape.switchOff;
    return user;
}

Values restoreChanges(const Shape &shape, const Values &current, const Values &user)
{
    Values changes;
    const bool addressOurs = holdsOurs(shape, current, shape.addressKey);
    for (const auto &[key, ours] : shape.ours) {
        if (key == shape.switchKey || valueOf(current, key) != ours)
            continue;
        changes[key] = valueOf(user, key);
    }
    if (addressOurs && holdsOurs(shape, current, shape.switchKey)) {
        const auto it = user.find(shape.switchKey);
        changes[shape.switchKey] = it != user.end() ? it->second : std::optional<std::string>(shape.switchOff);
    }
    return changes;
}

} // namespace zorvik::platform::proxy
