// Line icons that only the booking screens use, drawn like the kit's own (rounded strokes on a
// 24-unit grid) and tinted the same way.
#pragma once

#include <QColor>
#include <QIcon>
#include <optional>

namespace tovalia {

enum class BookingIcon {
    cloudOff,
    syncProblem,
    eventBusy,
    verified,
    lightbulb,
    badge,
    meetingRoom,
    eventSeat,
    handyman,
    category,
    checkCircleFilled,
    minus,
    plus,
};

// Without a colour it paints in the theme's onSurfaceVariant of the moment.
QIcon bookingIcon(BookingIcon icon, std::optional<QColor> color = std::nullopt);

} // namespace tovalia
