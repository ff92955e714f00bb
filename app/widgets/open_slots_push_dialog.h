// The open-slots push: a day's free times sent to the shop's LINE friends as a broadcast.
#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>

class QWidget;

namespace tovalia {

class BookingData;

// Shows the dialog modally (a click outside does not close it). Completes with true when the
// broadcast was sent or scheduled.
QCoro::Task<bool> showOpenSlotsPushDialog(QWidget *context, BookingData *data, QDateTime day);

} // namespace tovalia
