#include "common/json.h"

#include <cmath>
#include <limits>

namespace zorvik::json {

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isTrue(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<qint64> wholeNumberOf(const Json *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    if (value->is_number_unsigned()) {
        const quint64 u = value->get<quint64>();
        return u > quint64(kMax) ? kMax : qint64(u);
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    const double d = value->get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    // Out of range is held at the ends (a cast would be undefined).
    if (d >= 9223372036854775808.0)
        return kMax;
    if (d < -9223372036854775808.0)
        return kMin;
    return static_cast<qint64>(std::trunc(d));
}

qint64 wholeNumber(const Json &object, const char *key, qint64 fallback)
{
    return wholeNumberOf(member(object, key)).value_or(fallback);
}

QString textForm(const Json *value)
{
    if (!value)
        return QStringLiteral("null");
    if (value->is_string())
        return toQString(value->get<std::string>());
    return toQString(value->dump());
}

QString textOr(const Json &object, const char *key, const QString &fallback)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return fallback;
    return textForm(value);
}

QByteArray dump(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool withinDepth(const QByteArray &utf8, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<Json> parse(const QByteArray &utf8)
{
    // Deeper values are refused before anything is built: copying or
    // walking them recursively would overflow the stack.
    if (!withinDepth(utf8, kMaxDepth))
        return std::nullopt;
    Json out = Json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (out.is_discarded())
        return std::nullopt;
    return out;
}

} // namespace zorvik::json
