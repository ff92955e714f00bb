// What the booking detail panel decides without a window: the status actions its footer offers,
// the questions asked before them, the suggested amount received, and the texts of the time card
// and of the item lines.
#pragma once

#include "models/booking/booking_models.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// The footer's status actions, in the order they stand: the outlined ones, then the filled ones.
enum class BookingAction { reject, cancel, reschedule, noShow, confirm, checkIn, complete };

// What the footer shows: the buttons, or the text that stands when there is none.
struct BookingFooter {
    QList<BookingAction> actions;
    QString text;
};

// The footer of a booking in `status` for a member with (or without) "bookings.all".
BookingFooter bookingFooterFor(const QString &status, bool canAll);
QString bookingActionLabel(BookingAction action);
QIcon bookingActionIcon(BookingAction action);
// 確認預約, 報到 and 完成服務 are filled buttons; the others are outlined.
bool isFilledAction(BookingAction action);
// 拒絕 and 取消 are drawn in the error colour.
bool isDangerAction(BookingAction action);
// A short stable name for the action's button ("reject", "checkIn"…).
QString bookingActionKey(BookingAction action);

// The messages of the questions asked before 拒絕, 取消 and 未到.
QString rejectMessage(const Booking &booking);
QString cancelMessage(const Booking &booking);
QString noShowMessage(const Booking &booking);
// The amount dialog's subtitle: the customer name ("顧客" when empty), "・" and the service name.
QString amountSubtitle(const Booking &booking);
// The amount the amount dialog starts with when the booking has none: the unit price (from the
// items, else the service's price) times the quantity; none when the unit price is not positive
// or the product does not fit in 64 bits.
std::optional<qint64> suggestedAmount(const Booking &booking, const std::optional<Service> &service);
// The stored amount, else the suggestion.
std::optional<qint64> initialAmount(const Booking &booking, const std::optional<Service> &service);

// The time card's duration line: the service time alone when it equals the booked span, else the
// service time and the whole span with its gaps.
QString bookingDurationLine(const Booking &booking);

// The columns of one line of "明細".
QString itemKindLabel(const QString &kind);
QString itemMinutesText(const BookingItem &item);
QString itemPriceText(const BookingItem &item);
// The total line: its label, minutes and price.
QString itemsTotalLabel(const Booking &booking);
QString itemsTotalMinutes(const Booking &booking);
QString itemsTotalPrice(const Booking &booking);

// The floating message after a reschedule: "已改期到 3/14（五） 15:30".
QString rescheduledMessage(const QDateTime &date, const QString &time);

} // namespace tovalia
