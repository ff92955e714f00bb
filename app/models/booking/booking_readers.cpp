/*
 * Turns loosely typed JSON values into 64-bit integers and Booleans, and adds and multiplies with
 * the result held at the 64-bit bounds. numberPart reads numbers and spelledInteger reads texts;
 * readInt, readIntOrNull and integersIn pick between them by JSON type and differ in what a
 * rejected value becomes: the fallback, no value, or a skipped element.
 */
#include "models/booking/booking_readers.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia::bookingjson {

Json jstr(const QString &s) { return Json(s.toStdString()); }

Json orNull(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both signs agree, so the sign of b tells which bound was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return sum;
}

qint64 saturatingMul(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) != (b < 0) ? LLONG_MIN : LLONG_MAX;
    return product;
}

std::optional<qint64> numberPart(const Json &v)
{
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The upper test includes 2^63, the first double past LLONG_MAX; -2^63 fits exactly and is
        // kept.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
    }
    if (!v.is_number())
        return std::nullopt;
    return jsonIntegerPart(v, LLONG_MIN, LLONG_MAX);
}

std::optional<qint64> spelledInteger(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[+-]?[0-9]+"_s));
    QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // Digits beyond 64 bits match the pattern but fail the conversion, giving no value instead of
    // a clamped one.
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QList<qint64> integersIn(const Json &list)
{
    QList<qint64> out;
    if (!list.is_array())
        return out;
    for (const Json &e : list) {
        std::optional<qint64> n;
        if (e.is_number())
            n = numberPart(e);
        else if (e.is_string())
            n = spelledInteger(jsonString(e));
        if (n)
            out.append(*n);
    }
    return out;
}

qint64 readInt(const Json &v, qint64 fallback)
{
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_number())
        return numberPart(v).value_or(fallback);
    if (v.is_string())
        return spelledInteger(jsonString(v)).value_or(fallback);
    return fallback;
}

std::optional<qint64> readIntOrNull(const Json &v)
{
    if (v.is_number())
        return numberPart(v);
    if (v.is_string())
        return spelledInteger(jsonString(v));
    return std::nullopt;
}

bool readBool(const Json &v, bool fallback)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string()) {
        const QString t = jsonString(v);
        // Any other text is false, whatever `fallback` says: "yes" with a fallback of true still
        // reads false.
        return t == "true"_L1 || t == "1"_L1;
    }
    return fallback;
}

} // namespace tovalia::bookingjson
