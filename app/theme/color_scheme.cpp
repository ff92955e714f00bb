/*
 * Holds the colour roles of the light and the dark scheme and blends between them. Each scheme is
 * filled by its own maker on first use and then shared by const reference. A blend copies one
 * scheme and runs over the member-pointer list, leaving the arithmetic to the template that the
 * design tokens use as well. A role therefore has to appear in both makers and in the list.
 */
#include "theme/color_scheme.h"

#include "theme/app_tokens.h"

namespace tovalia {

namespace {

// Keeps the alpha byte, which the fully transparent `surfaceTint` relies on.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

// Several values here are repeated in the light design tokens, for example `error` as `errorText`
// and `outlineVariant` as `border`. They are separate literals, so a change to one has to be
// carried over by hand.
ColorScheme makeLight()
{
    ColorScheme s;
    s.isDark = false;
    s.primary = argb(0xFF0E7A4D);
    s.onPrimary = argb(0xFFFFFFFF);
    s.primaryContainer = argb(0xFFDCEFE4);
    s.onPrimaryContainer = argb(0xFF08452B);
    // The four fixed roles have the same values in makeDark(), so they do not move during a theme
    // change. In this scheme the first also equals `primaryContainer`.
    s.primaryFixed = argb(0xFFDCEFE4);
    s.primaryFixedDim = argb(0xFFB5E0C8);
    s.onPrimaryFixed = argb(0xFF08452B);
    s.onPrimaryFixedVariant = argb(0xFF075A37);
    s.secondary = argb(0xFF4D5751);
    s.onSecondary = argb(0xFFFFFFFF);
    s.secondaryContainer = argb(0xFFEDEBE5);
    s.onSecondaryContainer = argb(0xFF262D29);
    s.tertiary = argb(0xFFB8690A);
    s.onTertiary = argb(0xFFFFFFFF);
    s.tertiaryContainer = argb(0xFFFCF0DC);
    s.onTertiaryContainer = argb(0xFF5E3204);
    s.error = argb(0xFFC8412F);
    s.onError = argb(0xFFFFFFFF);
    s.errorContainer = argb(0xFFFBEAE6);
    s.onErrorContainer = argb(0xFF7A2216);
    s.surface = argb(0xFFFFFFFF);
    s.onSurface = argb(0xFF1A1F1C);
    s.surfaceDim = argb(0xFFEAE8E2);
    s.surfaceBright = argb(0xFFFFFFFF);
    // The container steps run from lowest to highest and get darker here, from white down to
    // 0xE6E4DD.
    s.surfaceContainerLowest = argb(0xFFFFFFFF);
    s.surfaceContainerLow = argb(0xFFFAF9F6);
    s.surfaceContainer = argb(0xFFF4F2EE);
    s.surfaceContainerHigh = argb(0xFFEDEBE5);
    s.surfaceContainerHighest = argb(0xFFE6E4DD);
    s.onSurfaceVariant = argb(0xFF6B716D);
    s.outline = argb(0xFF8E948F);
    s.outlineVariant = argb(0xFFE6E4DD);
    s.shadow = argb(0xFF182019);
    s.scrim = argb(0xFF0A120E);
    s.inverseSurface = argb(0xFF1E2622);
    s.onInverseSurface = argb(0xFFF1F3F1);
    s.inversePrimary = argb(0xFF7FE0AC);
    // Alpha 0 in both schemes, so the tint adds nothing to a surface, and a blend between the
    // schemes stays transparent.
    s.surfaceTint = argb(0x00000000);
    return s;
}

// Sets the same roles as makeLight(). A role missing here would be an invalid colour in the dark
// scheme alone.
ColorScheme makeDark()
{
    ColorScheme s;
    s.isDark = true;
    s.primary = argb(0xFF3DD68C);
    s.onPrimary = argb(0xFF04261A);
    s.primaryContainer = argb(0xFF143524);
    s.onPrimaryContainer = argb(0xFFB6F0D2);
    s.primaryFixed = argb(0xFFDCEFE4);
    s.primaryFixedDim = argb(0xFFB5E0C8);
    s.onPrimaryFixed = argb(0xFF08452B);
    s.onPrimaryFixedVariant = argb(0xFF075A37);
    s.secondary = argb(0xFFA2ABA6);
    s.onSecondary = argb(0xFF1A201D);
    s.secondaryContainer = argb(0xFF242B28);
    s.onSecondaryContainer = argb(0xFFD6DCD8);
    s.tertiary = argb(0xFFF2AE55);
    s.onTertiary = argb(0xFF3A2200);
    s.tertiaryContainer = argb(0xFF33250F);
    s.onTertiaryContainer = argb(0xFFFADDB0);
    s.error = argb(0xFFF47A6C);
    s.onError = argb(0xFF3B0907);
    s.errorContainer = argb(0xFF3D1814);
    s.onErrorContainer = argb(0xFFFFCDC6);
    s.surface = argb(0xFF161B18);
    s.onSurface = argb(0xFFE8ECE9);
    s.surfaceDim = argb(0xFF0F1311);
    s.surfaceBright = argb(0xFF2A322E);
    // In this scheme the container steps get lighter as they rise, from 0x0B0E0C to 0x29302C, and
    // `surface` itself lies between the low and the middle step.
    s.surfaceContainerLowest = argb(0xFF0B0E0C);
    s.surfaceContainerLow = argb(0xFF131815);
    s.surfaceContainer = argb(0xFF1A201D);
    s.surfaceContainerHigh = argb(0xFF212825);
    s.surfaceContainerHighest = argb(0xFF29302C);
    s.onSurfaceVariant = argb(0xFF9AA39E);
    s.outline = argb(0xFF6E7772);
    s.outlineVariant = argb(0xFF262D29);
    s.shadow = argb(0xFF000000);
    s.scrim = argb(0xFF000000);
    // The inverse pair swaps this scheme's own `onSurface` and `surface`, and `inversePrimary` is
    // the light scheme's `primary`. Changing one of those means changing its counterpart here.
    s.inverseSurface = argb(0xFFE8ECE9);
    s.onInverseSurface = argb(0xFF161B18);
    s.inversePrimary = argb(0xFF0E7A4D);
    s.surfaceTint = argb(0x00000000);
    return s;
}

} // namespace

// Built on the first call and never changed afterwards; lerp() works on a copy.
const ColorScheme &ColorScheme::light()
{
    static const ColorScheme s = makeLight();
    return s;
}

const ColorScheme &ColorScheme::dark()
{
    static const ColorScheme s = makeDark();
    return s;
}

// Lists the colours only; `isDark` is switched by lerpColorMembers() itself. A role left out would
// keep the starting scheme's colour throughout a blend and then jump at the end, when the target
// scheme takes over.
const QList<QColor ColorScheme::*> &ColorScheme::colorMembers()
{
    static const QList<QColor ColorScheme::*> members = {
        &ColorScheme::primary,
        &ColorScheme::onPrimary,
        &ColorScheme::primaryContainer,
        &ColorScheme::onPrimaryContainer,
        &ColorScheme::primaryFixed,
        &ColorScheme::primaryFixedDim,
        &ColorScheme::onPrimaryFixed,
        &ColorScheme::onPrimaryFixedVariant,
        &ColorScheme::secondary,
        &ColorScheme::onSecondary,
        &ColorScheme::secondaryContainer,
        &ColorScheme::onSecondaryContainer,
        &ColorScheme::tertiary,
        &ColorScheme::onTertiary,
        &ColorScheme::tertiaryContainer,
        &ColorScheme::onTertiaryContainer,
        &ColorScheme::error,
        &ColorScheme::onError,
        &ColorScheme::errorContainer,
        &ColorScheme::onErrorContainer,
        &ColorScheme::surface,
        &ColorScheme::onSurface,
        &ColorScheme::surfaceDim,
        &ColorScheme::surfaceBright,
        &ColorScheme::surfaceContainerLowest,
        &ColorScheme::surfaceContainerLow,
        &ColorScheme::surfaceContainer,
        &ColorScheme::surfaceContainerHigh,
        &ColorScheme::surfaceContainerHighest,
        &ColorScheme::onSurfaceVariant,
        &ColorScheme::outline,
        &ColorScheme::outlineVariant,
        &ColorScheme::shadow,
        &ColorScheme::scrim,
        &ColorScheme::inverseSurface,
        &ColorScheme::onInverseSurface,
        &ColorScheme::inversePrimary,
        &ColorScheme::surfaceTint,
    };
    return members;
}

// Halfway from light to dark, the red channel of `shadow` goes from 24 to 0 and stands at 12.
ColorScheme ColorScheme::lerp(const ColorScheme &other, qreal t) const
{
    return lerpColorMembers(*this, other, colorMembers(), t);
}

} // namespace tovalia
