// What every booking screen shares so that they look alike: the floating message, the colour and
// icon of a resource, and the page gutter (and, through booking_format.h, the text formatters).
#pragma once

#include "models/booking/booking_format.h"
#include "widgets/common/toast_host.h"

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <exception>
#include <optional>

class QWidget;

namespace tovalia {

class Clock;
struct Resource;
enum class ResourceType;

// The resource's own colour, else the palette entry at |id| mod 10; none counts as id 0.
QColor resourceColor(const Resource *resource);
QColor resourceColor(const Resource &resource);
QIcon resourceTypeIcon(ResourceType type);

// Horizontal page padding of booking screens: 16 below 600, 24 below 900, else 32.
int bookingGutter(qreal width);

// Replaces the message showing over `context` at once with a floating one: a check (or, for
// errors, an error) icon and the message, 480 wide where the area is at least 600 wide. It stays
// 3 s, 6 s for errors, and with an action until the action is used or it is dismissed. Shown by
// the nearest host up the parent chain, else by the window's; nothing happens for a widget that
// is in no shown window.
void showBookingSnack(QWidget *context, const QString &message, std::optional<ToastHost::Action> action = std::nullopt,
                      bool error = false);

} // namespace tovalia
