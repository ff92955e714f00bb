// The booking detail panel: the booking in full, its status actions and its edits. A side sheet over
// the window on the desktop, a pushed page in the phone layout.
#pragma once

#include "models/booking_models.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace tovalia {

class BookingData;

// Opens the panel for `booking`; completes when the panel closes.
QCoro::Task<void> showBookingDetail(QWidget *context, BookingData *data, Booking booking);

} // namespace tovalia
