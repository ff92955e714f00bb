#include "widgets/customer/customer_common.h"

#include <QWidget>

namespace tovalia {

namespace {

constexpr int kSnackWidth = 440;
// The bar is 440 wide where that fits with a margin on either side.
constexpr int kSnackWidthFrom = 480;

} // namespace

void showCustomerSnack(QWidget *context, const QString &text, std::optional<ToastHost::Action> action, bool error)
{
    if (!context)
        return;
    ToastHost *host = ToastHost::find(context);
    if (!host && context->window()->isVisible())
        host = ToastHost::of(context);
    if (!host)
        return;
    ToastHost::Toast toast;
    toast.message = text;
    toast.error = error;
    toast.showClose = action.has_value();
    toast.durationMs = action ? ToastHost::kUntilDismissed : ToastHost::kDefaultDurationMs;
    toast.action = std::move(action);
    toast.width = kSnackWidth;
    toast.widthFrom = kSnackWidthFrom;
    toast.owner = ToastHost::pageOf(context);
    host->hideToast();
    host->showToast(toast);
}

} // namespace tovalia
