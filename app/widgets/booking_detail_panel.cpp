/*
 * Returns a task that completes at once and reads none of its arguments.
 */
#include "widgets/booking_detail_panel.h"

#include "widgets/booking_data.h"

namespace tovalia {

QCoro::Task<void> showBookingDetail(QWidget *context, BookingData *data, Booking booking)
{
    Q_UNUSED(context)
    Q_UNUSED(data)
    Q_UNUSED(booking)
    co_return;
}

} // namespace tovalia
