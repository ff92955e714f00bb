/*
 * Maps a status tone to colours of a theme, either as a foreground and background pair or as one
 * solid colour. Brand and danger draw on the colour scheme, while success, warning and info draw
 * on the app tokens. The overloads without a theme use the one being shown at the call, so during
 * a theme change they return interpolated colours.
 */
#include "theme/status_tone.h"

#include "theme/theme_manager.h"

namespace tovalia {

ToneColors toneColors(const AppTheme &theme, StatusTone tone)
{
    const ColorScheme &s = theme.scheme;
    const AppTokens &k = theme.tokens;
    switch (tone) {
    case StatusTone::neutral: return {s.onSurfaceVariant, k.subtleFill};
    case StatusTone::brand: return {s.onPrimaryContainer, s.primaryContainer};
    case StatusTone::success: return {k.onSuccessContainer, k.successContainer};
    case StatusTone::warning: return {k.onWarningContainer, k.warningContainer};
    case StatusTone::danger: return {s.onErrorContainer, s.errorContainer};
    case StatusTone::info: return {k.onInfoContainer, k.infoContainer};
    }
    // Reached only by a value outside the enumerators above, which is then coloured as neutral.
    return {s.onSurfaceVariant, k.subtleFill};
}

QColor toneSolid(const AppTheme &theme, StatusTone tone)
{
    switch (tone) {
    case StatusTone::neutral: return theme.tokens.textFaint;
    case StatusTone::brand: return theme.scheme.primary;
    case StatusTone::success: return theme.tokens.success;
    case StatusTone::warning: return theme.tokens.warning;
    case StatusTone::danger: return theme.scheme.error;
    case StatusTone::info: return theme.tokens.info;
    }
    return theme.tokens.textFaint;
}

ToneColors toneColors(StatusTone tone) { return toneColors(currentTheme(), tone); }

QColor toneSolid(StatusTone tone) { return toneSolid(currentTheme(), tone); }

} // namespace tovalia
