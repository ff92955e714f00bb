/*
 * Packs the text, tone and optional action into one toast for ToastHost; with an action it gets no
 * timeout, so the user has time to use it.
 */
#include "widgets/customer/customer_common.h"

#include <QWidget>

namespace tovalia {

void showCustomerSnack(QWidget *context, const QString &text, std::optional<ToastHost::Action> action, bool error)
{
    ToastHost::Toast toast;
    toast.message = text;
    toast.tone = error ? ToastHost::Tone::error : ToastHost::Tone::success;
    toast.durationMs = action ? ToastHost::kUntilDismissed : ToastHost::kDefaultDurationMs;
    toast.action = std::move(action);
    ToastHost::showFor(context, toast);
}

} // namespace tovalia
