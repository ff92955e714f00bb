// The tolerant JSON readers the booking records share: numbers may arrive as texts, Booleans as
// numbers or texts, and anything unreadable falls back instead of failing the record.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia::bookingjson {

Json jstr(const QString &s);
Json orNull(const std::optional<qint64> &v);

// a + b, held at the 64-bit bounds instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b);
// a × b, held at the 64-bit bounds instead of overflowing.
qint64 saturatingMul(qint64 a, qint64 b);

// A JSON number truncated toward zero, when it fits a 64-bit integer.
std::optional<qint64> numberPart(const Json &v);
// The integer a text spells: white space around it, an optional sign, ASCII digits.
std::optional<qint64> spelledInteger(const QString &text);

// The integers of a list: numbers truncated, texts that spell one read, anything else skipped.
// Not a list: empty.
QList<qint64> integersIn(const Json &list);

// An integer from a number (truncated), a text that spells one, or a Boolean (1 or 0).
qint64 readInt(const Json &v, qint64 fallback = 0);
// An integer from a number (truncated) or a text that spells one.
std::optional<qint64> readIntOrNull(const Json &v);
// A Boolean from true/false, a number (not 0) or the texts "true" and "1"; else `fallback`.
bool readBool(const Json &v, bool fallback = false);

} // namespace tovalia::bookingjson
