// The create-booking dialog: service, variant and add-ons, a free time from the slot picker, the
// customer and the booking form, with a live quote.
#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QtGlobal>
#include <optional>

class QWidget;

namespace tovalia {

class BookingData;

// Shows the dialog modally (a click outside does not close it). Completes with true when a booking
// was created. `date` is the day the slot picker starts on; `customerId` a roster customer to book for.
QCoro::Task<bool> showCreateBookingDialog(QWidget *context, BookingData *data,
                                          std::optional<qint64> customerId = std::nullopt,
                                          std::optional<QDateTime> date = std::nullopt);

} // namespace tovalia
