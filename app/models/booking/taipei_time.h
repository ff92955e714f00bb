// Taipei wall-clock time for the booking records: dates built with calendar roll-over, the Taipei
// date and time of an instant, and the texts of dates and times.
//
// Time: an instant is a UTC-flagged QDateTime. A Taipei wall-clock value is a UTC-flagged
// QDateTime whose fields read Taipei time (the instant plus 8 hours; Taipei has no daylight
// saving), so that it reads the same on every machine; a date is such a value at 00:00. Weeks
// start on Monday; schedule weekdays count 0 = Sunday; a time of day is minutes from midnight.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tovalia {

class Clock;

// Division and remainder rounded down (the remainder takes the divisor's sign: weekdays and
// colours of negative numbers stay in range).
qint64 floorDiv(qint64 a, qint64 b);
qint64 floorMod(qint64 a, qint64 b);
// 00:00 UTC of year-month-day, months and days rolling over (2025-02-30 is 2 March); invalid
// beyond ±100,000,000 years.
QDateTime civilDate(qint64 year, qint64 month, qint64 day);

// ---- Taipei wall clock -----------------------------------------------------------------------

// The instant as a Taipei wall-clock value.
QDateTime toTaipei(const QDateTime &instant);
QDateTime taipeiNow(const Clock &clock);
// The Taipei date of now.
QDateTime taipeiToday(const Clock &clock);
// 00:00 of the value's day, UTC-flagged.
QDateTime dateOnly(const QDateTime &value);
// The date n days on (n may be negative); the time of day is dropped.
QDateTime addDays(const QDateTime &value, qint64 n);
// The FIRST day of the month n months after the value's month.
QDateTime addMonths(const QDateTime &value, qint64 n);
QDateTime monthStartOf(const QDateTime &value);
QDateTime monthEndOf(const QDateTime &value);
// The Monday of the value's week.
QDateTime weekStartOf(const QDateTime &value);
// Year, month and day equal, each read as the value holds them (no zone conversion).
bool sameDay(const QDateTime &a, const QDateTime &b);
int minuteOfDay(const QDateTime &value);
// Sunday 0, Monday 1 … Saturday 6.
int dowOf(const QDateTime &value);
// "週一" … "週日".
QString weekdayLabel(const QDateTime &value);
// "週日" for 0, "週一" for 1 … "週六" for 6; any integer maps (non-negative modulo 7).
QString dowLabel(qint64 dow);
// "2025-03-07"; a year before 0 (astronomical, 0 being 1 BC) has its sign before the four
// digits ("-0001-11-30"), a year beyond 9999 all its digits: every date reads back with parseYmd.
QString ymd(const QDateTime &value);
// "01:30" for 90, "24:00" for 1440 (hours are not wrapped).
QString hm(qint64 minutes);
// "2025-3-7" (blanks around allowed) → that date; out-of-range months and days roll over
// (2025-02-30 is 2 March). The year has four digits, or more, and may be negative, as ymd writes
// it. None for any other text.
std::optional<QDateTime> parseYmd(const QString &text);

// "9:05" → 545; no range check ("25:99" → 1599). None for any other text.
std::optional<int> parseHm(const QString &text);

} // namespace tovalia
