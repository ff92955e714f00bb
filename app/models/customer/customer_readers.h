// The customer model's lenient readers. Only the customer records and the audience segment read
// through them (customer_models.cpp, customer_segment.cpp); other records have readers of their
// own, whose rules differ on purpose.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace tovalia::customer_readers {

// A text whose trimmed form begins with "[" or "{" decoded as JSON (the text itself when that
// fails); any other value unchanged.
Json jsonish(const Json &v);
// An integer itself, another number truncated, true/false 1/0, a text spelling an integer or a
// finite decimal (truncated); 0 for anything else and for numbers beyond ±2^53.
qint64 customerInt(const Json &v);
// None for null and the empty text, else customerInt.
std::optional<qint64> customerOptInt(const Json &v);
// Epoch seconds above 0 (a number truncated, a text spelling an integer) in local time; none for
// anything else and beyond the range of dates.
std::optional<QDateTime> readTime(const Json &v);
// The object a value holds (directly or as JSON text), else an empty object.
Json readMap(const Json &v);
// The integers of 1 and above of a list (directly or as JSON text), else an empty list.
QList<qint64> intList(const Json &v);

} // namespace tovalia::customer_readers
