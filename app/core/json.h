// JSON on the wire: members keep their order (an insertion-ordered object type with fast lookup)
// and integers stay apart from doubles. Values become QString and friends at the model boundary
// through these helpers.
#pragma once

#include "core/indexed_ordered_map.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tovalia {

using Json = nlohmann::basic_json<IndexedOrderedMap>;

// Deeper nesting than this is no reply of ours: it is refused before anything descends into it
// (parsing, copying, dumping and destroying a value all go one level at a time).
inline constexpr int kMaxJsonDepth = 64;

// UTF-8 text of a JSON string; empty for anything else.
QString jsonString(const Json &v);
// The lenient text reader of the records: null → ""; a text unchanged; anything else its plain
// JSON text (12 → "12", true → "true").
QString lenientText(const Json &v);
// A member of an object, or null when `obj` is no object or lacks it.
const Json &member(const Json &obj, const char *key);
Json toJson(const QString &s);
// Whole epoch seconds of a time (rounded towards negative infinity), null when absent or invalid.
Json epochSecondsJson(const std::optional<QDateTime> &t);
// Parses bytes as JSON; nullopt on a syntax error or nesting deeper than `kMaxJsonDepth`. Inside
// strings, an ill-formed UTF-8 sequence and a \u escape of a lone surrogate read as U+FFFD: one
// cut character does not cost the whole reply.
std::optional<Json> parseJson(const QByteArray &bytes);
// Parses bytes as JSON and keeps only an object.
std::optional<Json> parseJsonObject(const QByteArray &bytes);
QByteArray dumpJson(const Json &v);

// The pieces of the text rules above, for readers that see a document in pieces:
// the value of the four hex digits at `at`, or -1 when there are not four;
int jsonHexUnit(const char *data, qsizetype at, qsizetype size);
// at a byte of 0x80 or above, the length of the well-formed UTF-8 sequence starting there, or,
// negated, the length of its longest ill-formed start (at least 1), replaced as one character.
qsizetype jsonUtf8At(const unsigned char *p, qsizetype left);

// A finite double within [lo, hi]; integers pass through. Guards every double → integer conversion.
std::optional<long long> jsonIntegerPart(const Json &v, long long lo = -(1LL << 53), long long hi = (1LL << 53));

} // namespace tovalia
