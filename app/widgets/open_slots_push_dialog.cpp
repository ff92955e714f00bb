/*
 * Completes with false as soon as it runs, without showing anything or using its arguments.
 */
#include "widgets/open_slots_push_dialog.h"

#include "widgets/booking_data.h"

namespace tovalia {

QCoro::Task<bool> showOpenSlotsPushDialog(QWidget *context, BookingData *data, QDateTime day)
{
    Q_UNUSED(context)
    Q_UNUSED(data)
    Q_UNUSED(day)
    co_return false;
}

} // namespace tovalia
