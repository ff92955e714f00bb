/*
 * Completes at once with false and reads none of its arguments, so an awaiting caller continues as
 * with no booking created.
 */
#include "widgets/booking_create_dialog.h"

#include "widgets/booking_data.h"

namespace tovalia {

QCoro::Task<bool> showCreateBookingDialog(QWidget *context, BookingData *data, std::optional<qint64> customerId,
                                          std::optional<QDateTime> date)
{
    Q_UNUSED(context)
    Q_UNUSED(data)
    Q_UNUSED(customerId)
    Q_UNUSED(date)
    co_return false;
}

} // namespace tovalia
