/*
 * Does the date arithmetic of the booking models on day numbers instead of calendar fields.
 * civilDate is the centre: month steps, month ends and parsed dates go through it, and both it and
 * addDays finish in midnightUtc, which yields an invalid value outside the supported years.
 * Failure travels as an invalid QDateTime, or as no value from the two parsers, so date steps can
 * be chained and the end result tested.
 */
#include "models/booking/taipei_time.h"

#include "core/clock.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tovalia {

// C++ division cuts towards zero, so one is taken off when there is a remainder and the signs
// differ: floorDiv(-1, 7) is -1 and floorMod(-1, 7) is 6. The divisor must not be 0.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingModels", text); }


// ---- Calendar arithmetic ---------------------------------------------------------------------

// Dates are built from day numbers so that out-of-range months and days roll over. Years are
// astronomical (year 0 exists); QDate has no year 0, so 0 is its year -1.
constexpr qint64 kUnixEpochJulianDay = 2440588;
constexpr qint64 kMaxYear = 100'000'000; // well inside what QDateTime holds

qint64 astronomicalYear(const QDate &d) { return d.year() < 0 ? d.year() + 1 : d.year(); }

// Days from 1970-01-01 to the given day of a proleptic Gregorian month (1..12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // Years run from March in this calculation, so a leap day comes last and January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is what the first two terms give for 1970-01-01, so that day comes out as 0.
    return era * 146097 + doe - 719468;
}

QDateTime midnightUtc(const QDate &d)
{
    if (!d.isValid() || d.year() < -kMaxYear || d.year() > kMaxYear)
        return {};
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

QString two(qint64 n) { return QString::number(n).rightJustified(2, u'0'); }

const QString &weekdayChars()
{
    static const QString chars = u"一二三四五六日"_s;
    return chars;
}

} // namespace

// 00:00 UTC of year-month-day with calendar roll-over of the month and the day.
QDateTime civilDate(qint64 year, qint64 month, qint64 day)
{
    constexpr qint64 kLimit = 1'000'000'000'000LL;
    // The limits are checked before any sum, so the arithmetic below cannot overflow.
    if (year < -kMaxYear || year > kMaxYear || month < -kLimit || month > kLimit || day < -kLimit || day > kLimit)
        return {};
    const qint64 y = year + floorDiv(month - 1, 12);
    const qint64 m = floorMod(month - 1, 12) + 1;
    if (y < -kMaxYear || y > kMaxYear)
        return {};
    // Counting days on from the first of the month does the roll-over: 2025-02-30 is 1 February
    // plus 29 days, which is 2 March.
    return midnightUtc(QDate::fromJulianDay(daysFromCivil(y, m, 1) + (day - 1) + kUnixEpochJulianDay));
}

// ---- Taipei wall clock -----------------------------------------------------------------------

QDateTime toTaipei(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    qint64 ms = 0;
    if (__builtin_add_overflow(instant.toMSecsSinceEpoch(), qint64(8 * 3600 * 1000), &ms))
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QDateTime taipeiNow(const Clock &clock) { return toTaipei(clock.now()); }

// The time is cut off after the shift to Taipei: from 16:00 UTC on, the result is already the next
// day.
QDateTime taipeiToday(const Clock &clock) { return dateOnly(taipeiNow(clock)); }

QDateTime dateOnly(const QDateTime &value) { return value.isValid() ? midnightUtc(value.date()) : QDateTime(); }

QDateTime addDays(const QDateTime &value, qint64 n)
{
    if (!value.isValid() || n < -1'000'000'000'000LL || n > 1'000'000'000'000LL)
        return {};
    return midnightUtc(QDate::fromJulianDay(value.date().toJulianDay() + n));
}

QDateTime addMonths(const QDateTime &value, qint64 n)
{
    if (!value.isValid() || n < -1'000'000'000'000LL || n > 1'000'000'000'000LL)
        return {};
    const QDate d = value.date();
    // Month numbers past 12 are left to civilDate: November 2025 plus 3 asks for month 14 and
    // gives 1 February 2026.
    return civilDate(astronomicalYear(d), d.month() + n, 1);
}

QDateTime monthStartOf(const QDateTime &value) { return addMonths(value, 0); }

QDateTime monthEndOf(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    // Day 0 of the next month is the last day of this one, so leap years need no case: February
    // 2024 gives the 29th.
    return civilDate(astronomicalYear(d), d.month() + 1, 0);
}

QDateTime weekStartOf(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // dayOfWeek counts Monday as 1 and Sunday as 7, so a Sunday goes back six days.
    return addDays(dateOnly(value), 1 - value.date().dayOfWeek());
}

bool sameDay(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && b.isValid() && a.date() == b.date();
}

int minuteOfDay(const QDateTime &value)
{
    const QTime t = value.time();
    return t.hour() * 60 + t.minute();
}

int dowOf(const QDateTime &value) { return value.date().dayOfWeek() % 7; }

QString weekdayLabel(const QDateTime &value)
{
    const int iso = value.date().dayOfWeek();
    if (iso < 1 || iso > 7)
        return {};
    return tr("週") + weekdayChars().at(iso - 1);
}

// The names start at Monday, so the weekday is shifted by 6: 0 (Sunday) gives index 6 and 1 gives
// index 0.
QString dowLabel(qint64 dow) { return tr("週") + weekdayChars().at(floorMod(floorMod(dow, 7) + 6, 7)); }

QString ymd(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const qint64 year = astronomicalYear(d);
    // The sign goes before the padding ("-0001", not "00-1"), so that parseYmd reads it back.
    return (year < 0 ? u"-"_s : QString()) + QString::number(year < 0 ? -year : year).rightJustified(4, u'0') + u'-' +
           two(d.month()) + u'-' + two(d.day());
}

QString hm(qint64 minutes) { return two(minutes / 60) + u':' + two(floorMod(minutes, 60)); }

std::optional<QDateTime> parseYmd(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"(-?[0-9]{4,9})-([0-9]{1,2})-([0-9]{1,2})"_s));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern lets through years of nine digits; those beyond civilDate's limit come back
    // invalid and are returned as none.
    const QDateTime d = civilDate(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong());
    return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

std::optional<int> parseHm(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"([0-9]{1,2}):([0-9]{2})"_s));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

} // namespace tovalia
