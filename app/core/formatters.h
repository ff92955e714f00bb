// Display text for numbers and times, identical across the console: integers with "," groups,
// money as "NT$ " and an integer, dates as yyyy/MM/dd, date-times with a 24-hour hh:mm.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tovalia {

// Rounded half away from zero and grouped by three ("1,234,567", "-1,234"); none gives "0".
// A value that is not finite has no figure and gives "—".
QString fmtInt(std::optional<double> value);
// "NT$ " followed by fmtInt ("NT$ -50").
QString fmtMoney(std::optional<double> value);
// The calendar date as it is given (no time-zone conversion): "2025/03/05".
QString fmtDate(const QDateTime &dateTime);
QString fmtDate(const QDate &date);
// "2025/03/05 18:30"; none or an invalid date-time gives "—".
QString fmtDateTime(const std::optional<QDateTime> &dateTime);

} // namespace tovalia
