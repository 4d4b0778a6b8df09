#include "common/json.h"

#include <cmath>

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

std::optional<qint64> cutOptional(const Json *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    const double d = value->get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

qint64 cut(const Json &object, const char *key, qint64 fallback)
{
    return cutOptional(member(object, key)).value_or(fallback);
}

QString textForm(const Json *value)
{
    if (!value)
        return QStringLiteral("null");
    if (value->is_string())
        return qs(value->get<std::string>());
    return qs(value->dump());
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

std::optional<Json> parse(const QByteArray &utf8)
{
    Json out = Json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (out.is_discarded())
        return std::nullopt;
    return out;
}

} // namespace zorvik::json
