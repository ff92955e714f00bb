/*
 * Turns loosely typed JSON members into C++ values. A value that does not fit ends in one of three
 * ways, depending on the reader: nullopt, a default, or a RecordFormatError that names the member.
 * The functions that return a reference may point into their argument, which must then outlive the
 * result.
 */
#include "core/record_readers.h"

#include <QCoreApplication>
#include <cmath>

namespace tovalia {

namespace {

// Up to 2^53 a double holds every whole number exactly.
constexpr qint64 kIntLimit = qint64(1) << 53;
// The range of dates the console accepts: 100,000,000 days either side of the epoch.
constexpr qint64 kMaxEpochSecs = 8'640'000'000'000;


} // namespace

std::optional<qint64> parseWholeNumber(const QString &raw)
{
    const QString text = raw.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Blank text and a sign alone end here, as they have no digits.
    if (i >= text.size())
        return std::nullopt;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps n at 2^53 or less before the next step, so n * 10 + 9,
        // about 9 × 10^16, cannot overflow.
        if (n > kIntLimit)
            return std::nullopt;
    }
    return negative ? -n : n;
}

RecordFormatError::RecordFormatError(const QString &memberName)
    : std::runtime_error(QCoreApplication::translate("Records", "伺服器回應的資料格式不正確（%1）")
                             .arg(memberName)
                             .toStdString())
{
}

std::optional<qint64> readInt(const Json &value)
{
    if (value.is_number())
        return jsonIntegerPart(value, -kIntLimit, kIntLimit);
    if (value.is_string())
        return parseWholeNumber(jsonString(value));
    return std::nullopt;
}

std::optional<QString> readTextMember(const Json &obj, const char *key)
{
    const Json &v = member(obj, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        throw RecordFormatError(QString::fromLatin1(key));
    return jsonString(v);
}

double lenientReal(const Json &value)
{
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? d : 0;
    }
    if (value.is_string()) {
        bool ok = false;
        const double d = jsonString(value).trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0;
    }
    return 0;
}

bool lenientBool(const Json &v, bool fallback)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string()) {
        const QString s = jsonString(v);
        // Any other text is false, "yes" and the empty text included; the fallback serves only
        // values that are no boolean, number or text.
        return s == u"1" || s.toLower() == u"true";
    }
    return fallback;
}

const Json &replyItems(const Json &reply)
{
    // Being static, the empty list can be returned by reference.
    static const Json none = Json::array();
    const Json &items = member(reply, "items");
    if (items.is_null())
        return none;
    if (!items.is_array())
        throw RecordFormatError(QStringLiteral("items"));
    // Checking every item first lets callers read each one as an object without testing it again.
    for (const Json &item : items)
        if (!item.is_object())
            throw RecordFormatError(QStringLiteral("items"));
    return items;
}

std::optional<QDateTime> readTimestamp(const Json &value, const char *memberName)
{
    if (!value.is_number())
        return std::nullopt;
    // The bound is 100,000,000 days of 86,400 seconds.
    const auto secs = jsonIntegerPart(value, -kMaxEpochSecs, kMaxEpochSecs);
    if (!secs)
        throw RecordFormatError(QString::fromLatin1(memberName));
    return QDateTime::fromSecsSinceEpoch(*secs);
}

const Json &jsonObjectOrEmpty(const Json &v)
{
    static const Json empty = Json::object();
    return v.is_object() ? v : empty;
}

} // namespace tovalia
