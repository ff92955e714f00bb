// Starting coroutines that nobody awaits (from slots, timers and buttons).
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace tovalia {

// Runs `task` to its end without a waiter. A failure is logged with `what` and goes no further,
// so it can never reach the event loop. Owners guard their own state with QPointer inside the task.
void startDetached(QCoro::Task<void> task, const char *what);

} // namespace tovalia
