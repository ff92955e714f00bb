// What the customer screens share on screen: the snack bar in which they report results. The inbox's
// customer panel and the broadcast screens use it too.
#pragma once

#include "widgets/common/toast_host.h"

#include <QString>
#include <optional>

class QWidget;

namespace tovalia {

// Replaces the snack bar showing over `context`'s window with a floating one, 440 wide: the error
// look with `error`; with an action it stays until the action is used or it is dismissed, else the
// usual time. Nothing happens without a host (a widget in no shown window).
void showCustomerSnack(QWidget *context, const QString &text, std::optional<ToastHost::Action> action = std::nullopt,
                       bool error = false);

} // namespace tovalia
