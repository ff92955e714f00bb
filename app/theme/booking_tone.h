// The colours of a booking status in the current theme: chips, calendar blocks and legends draw
// from them.
#pragma once

#include <QColor>
#include <QString>

namespace tovalia {

struct AppTheme;

struct BookingTone {
    QColor background;
    QColor foreground;
    QColor accent;
    bool muted = false; // drawn subdued: rejected, cancelled, expired and unknown statuses

    static BookingTone of(const AppTheme &theme, const QString &status);
    // The same in the theme now in force.
    static BookingTone of(const QString &status);
};

} // namespace tovalia
