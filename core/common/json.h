#pragma once

// Backend data and core configurations keep their members in the order they
// were written or received, so the whole client uses the ordered variant.
#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>

namespace zorvik {

using Json = nlohmann::ordered_json;

// UTF-8 text of the JSON library as a QString, and back.
inline QString toQString(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

inline std::string toStdString(const QString &text)
{
    return text.toStdString();
}

namespace json {

// A member of an object, or nullptr when the value is not an object or has no
// such member.
const Json *member(const Json &object, const char *key);

// True only for the JSON literal true.
bool isTrue(const Json &object, const char *key);

// A number cut toward zero, held within the 64-bit range; the fallback when
// absent, null or not a number.
qint64 wholeNumber(const Json &object, const char *key, qint64 fallback = 0);
std::optional<qint64> wholeNumberOf(const Json *value);

// The text form of a value: strings as they are, anything else as its JSON
// text (a number becomes its decimal text); "null" when absent.
QString textForm(const Json *value);

// The text form, or the fallback when absent or null.
QString textOr(const Json &object, const char *key, const QString &fallback);

// Compact UTF-8 JSON text.
QByteArray dump(const Json &value);

// How deep arrays and objects may nest in anything parsed: far more than
// any answer of the backend needs, far less than what a 1 MB stack takes
// to copy or destroy recursively.
inline constexpr int kMaxDepth = 200;

// Whether no array or object in the text nests deeper than the limit.
bool withinDepth(const QByteArray &utf8, int limit);

// Parses UTF-8 JSON; nothing when the text is not valid JSON or nests
// deeper than kMaxDepth.
std::optional<Json> parse(const QByteArray &utf8);

} // namespace json
} // namespace zorvik
