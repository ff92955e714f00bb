// Overlays and dialogs belong to the shop they were opened for: when the console leaves that shop
// (sign-out, another shop, quitting) they close at once, so nothing of one shop stays on the
// screen over the sign-in or the next shop.
#pragma once

#include <functional>

class QWidget;

namespace tovalia {

// Binds `overlay` to the shop open now (none: nothing happens): when that shop's scope ends,
// `close` runs once (by default the widget is hidden and deleted later).
void closeWithShop(QWidget *overlay, std::function<void()> close = {});

} // namespace tovalia
