// The tolerant readers that the account server's and the cloud service's records share, and the
// error they throw when a member has the wrong type.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>

namespace tovalia {

// A reply member of the wrong type: the record cannot be read and the caller's failure path
// applies. Its text is shown like any other failure.
class RecordFormatError : public std::runtime_error {
public:
    explicit RecordFormatError(const QString &member);
};

// A text holding a whole number: an optional sign and decimal digits, blanks around ignored; none
// for anything else or beyond ±2^53.
std::optional<qint64> parseWholeNumber(const QString &raw);

// A JSON number's integer part (toward zero), or a text holding a whole decimal number (optional
// sign, surrounding blanks ignored); none for anything else and for numbers beyond ±2^53.
std::optional<qint64> readInt(const Json &value);
// A JSON number as seconds since the Unix epoch, fraction dropped, in local time; none for any
// other value (texts included). Throws RecordFormatError for a number outside the range of dates.
std::optional<QDateTime> readTimestamp(const Json &value, const char *member = "timestamp");
// A member that must be text when present: its text; none when absent or null. Throws
// RecordFormatError for any other type.
std::optional<QString> readTextMember(const Json &obj, const char *key);
// A finite JSON number, or a text holding a finite decimal number (blanks around ignored); 0 for
// anything else.
double lenientReal(const Json &value);
// A boolean itself; a number true unless 0; a text true when "1" or, lower-cased, "true";
// anything else the fallback.
bool lenientBool(const Json &v, bool fallback = false);
// The objects of a list reply's "items": missing or null is no items; anything but a list of
// objects cannot be read (RecordFormatError).
const Json &replyItems(const Json &reply);

// `v` when it is an object, else an empty object.
const Json &jsonObjectOrEmpty(const Json &v);

} // namespace tovalia
