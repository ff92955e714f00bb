// The text every booking screen shares so that money, durations, dates, times and failures read
// the same everywhere: the formatters and the one-sentence error texts.
//
// Dates and times given to the formatters are Taipei wall-clock values (UTC-flagged date-times
// whose fields read Taipei time); only fmtInstant converts an instant.
#pragma once

#include <QDateTime>
#include <QString>
#include <exception>
#include <optional>

namespace tovalia {

class Clock;

// "NT$1,234,567", "NT$-500": no space after the sign, grouped by three.
QString fmtPrice(qint64 amount);
// "45 分鐘", "1 小時", "1 小時 30 分"; below 60 (negative included) the minutes form.
QString fmtMinutes(qint64 minutes);
// "3/9（日）"
QString fmtMdW(const QDateTime &date);
// "2025/03/09（日）"
QString fmtYmdW(const QDateTime &date);
// "今天", "明天", "後天", "昨天" by calendar date against Taipei today; else fmtMdW.
QString fmtRelativeDay(const QDateTime &value, const Clock &clock);
// The instant in Taipei time as "yyyy/MM/dd HH:mm"; "—" for none.
QString fmtInstant(const std::optional<QDateTime> &instant);
// "HH:mm" of the value's own fields.
QString fmtHm(const QDateTime &value);
// "09:00–10:30"
QString fmtRange(const QDateTime &start, const QDateTime &end);

// One user sentence for any failure.
QString bookingErrorText(const std::exception &error);
// The same for a failure caught as it was thrown; anything that is not an exception (or none)
// reads "發生錯誤".
QString bookingErrorText(std::exception_ptr error);
// The slot was taken meanwhile: code "slot_taken", or a 409 that is not a plain conflict.
bool isSlotTaken(const std::exception &error);
// Bookings still use the item: code "in_use", or a 409 that is not a plain conflict.
bool isInUse(const std::exception &error);

} // namespace tovalia
