// JSON on the wire: nlohmann::ordered_json keeps member order and keeps integers apart from
// doubles. Values become QString and friends at the model boundary through these helpers.
#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tovalia {

using Json = nlohmann::ordered_json;

// UTF-8 text of a JSON string; empty for anything else.
QString jsonString(const Json &v);
// A member of an object, or null when `obj` is no object or lacks it.
const Json &member(const Json &obj, const char *key);
Json toJson(const QString &s);
// Parses bytes as JSON; nullopt on a syntax error or invalid UTF-8.
std::optional<Json> parseJson(const QByteArray &bytes);
// Parses bytes as JSON and keeps only an object.
std::optional<Json> parseJsonObject(const QByteArray &bytes);
QByteArray dumpJson(const Json &v);

// A finite double within [lo, hi]; integers pass through. Guards every double → integer conversion.
std::optional<long long> jsonIntegerPart(const Json &v, long long lo = -(1LL << 53), long long hi = (1LL << 53));

} // namespace tovalia
