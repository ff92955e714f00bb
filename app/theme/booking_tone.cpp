/*
 * Maps a booking status to a set of colours taken from the theme's scheme and tokens.
 */
#include "theme/booking_tone.h"

#include "theme/app_theme.h"
#include "theme/theme_manager.h"

using namespace Qt::StringLiterals;

namespace tovalia {

// Matching is exact and case-sensitive. The braces fill background, foreground, accent and muted,
// in that order.
BookingTone BookingTone::of(const AppTheme &theme, const QString &status)
{
    const ColorScheme &s = theme.scheme;
    const AppTokens &k = theme.tokens;
    if (status == "held"_L1)
        return {k.subtleFill, s.onSurfaceVariant, k.textFaint, false};
    if (status == "pending"_L1)
        return {k.warningContainer, k.onWarningContainer, k.warning, false};
    if (status == "confirmed"_L1)
        return {k.successContainer, k.onSuccessContainer, k.success, false};
    if (status == "checked_in"_L1)
        return {k.infoContainer, k.onInfoContainer, k.info, false};
    if (status == "completed"_L1)
        return {s.secondaryContainer, s.onSecondaryContainer, s.secondary, false};
    if (status == "no_show"_L1)
        return {s.errorContainer, s.onErrorContainer, s.error, false};
    // The error colour at 0.6 alpha sets this apart from the other muted statuses.
    if (status == "rejected"_L1)
        return {s.surfaceContainer, s.onSurfaceVariant, withAlpha(s.error, 0.6), true};
    // Takes every other text, including an empty one, so callers always get a usable tone.
    return {s.surfaceContainer, s.onSurfaceVariant, k.textFaint, true};
}

// Reads the theme at each call; a stored result does not follow a later theme change.
BookingTone BookingTone::of(const QString &status) { return of(currentTheme(), status); }

} // namespace tovalia
