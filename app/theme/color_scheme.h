// The colour roles of the console's two themes.
#pragma once

#include <QColor>
#include <QList>

namespace tovalia {

// A plain value type: copying it copies every role, and lerp() returns a new one without touching
// either side.
struct ColorScheme {
    // Decides nothing about the roles below; the makers set flag and colours separately and must
    // keep them in agreement.
    bool isDark = false;
    // Like the other roles, invalid until a maker assigns it.
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor primaryFixed;
    QColor primaryFixedDim;
    QColor onPrimaryFixed;
    QColor onPrimaryFixedVariant;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;

    static const ColorScheme &light();
    static const ColorScheme &dark();
    // Pointers to members rather than to colours, so one list serves any instance, as a blend of
    // two schemes needs.
    static const QList<QColor ColorScheme::*> &colorMembers();

    // Every role interpolated at `t`; the brightness switches at 0.5.
    ColorScheme lerp(const ColorScheme &other, qreal t) const;
};

} // namespace tovalia
