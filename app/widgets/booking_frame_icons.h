// Line icons of the booking settings frame (online switch, web booking card, unsaved bar), drawn
// like the kit's own and tinted the same way.
#pragma once

#include <QColor>
#include <QIcon>
#include <optional>

namespace tovalia {

enum class BookingFrameIcon {
    eventAvailable, // calendar with a check
    eventOff,       // crossed-out calendar
    globe,
    systemUpdate,
    openInNew,
    save,
    editNote,
};

// Without a colour it paints in the theme's onSurfaceVariant of the moment.
QIcon bookingFrameIcon(BookingFrameIcon icon, std::optional<QColor> color = std::nullopt);

} // namespace tovalia
