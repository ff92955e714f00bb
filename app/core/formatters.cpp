/*
 * Builds display text by hand from digits and fixed patterns, without consulting a locale. Money
 * goes through fmtInt and date-times through fmtDate, so rounding, grouping and the "—"
 * placeholder are decided in one place.
 */
#include "core/formatters.h"

#include <cmath>

namespace tovalia {

QString fmtInt(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("0");
    const double v = *value;
    if (!std::isfinite(v))
        return QStringLiteral("—");
    const double rounded = std::round(v); // halves away from zero
    // Digits of the magnitude, exact for every finite double (no integer conversion needed).
    const QString digits = QString::number(std::fabs(rounded), 'f', 0);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains: with seven digits that is
        // before indexes 1 and 4, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    // Tests the rounded value, not the input: -0.4 rounds to negative zero, which is not below 0,
    // and shows as "0".
    if (rounded < 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString fmtMoney(std::optional<double> value) { return QStringLiteral("NT$ ") + fmtInt(value); }

QString fmtDate(const QDate &date)
{
    if (!date.isValid())
        return QStringLiteral("—");
    return QStringLiteral("%1/%2/%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString fmtDate(const QDateTime &dateTime) { return fmtDate(dateTime.date()); }

QString fmtDateTime(const std::optional<QDateTime> &dateTime)
{
    if (!dateTime || !dateTime->isValid())
        return QStringLiteral("—");
    const QTime t = dateTime->time();
    return fmtDate(dateTime->date()) + QStringLiteral(" %1:%2")
                                           .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                           .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace tovalia
