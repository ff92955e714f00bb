// The console's two themes: a colour scheme, the design tokens and the type scale, plus the
// derived colours that the global component styling uses.
#pragma once

#include "theme/app_fonts.h"
#include "theme/app_tokens.h"
#include "theme/color_scheme.h"

#include <QPalette>

namespace tovalia {

struct AppTheme {
    ColorScheme scheme;
    AppTokens tokens;

    static const AppTheme &light();
    static const AppTheme &dark();

    bool isDark() const { return tokens.isDark; }
    AppTheme lerp(const AppTheme &other, qreal t) const;

    // Global state colours: hover onSurface 0.06 / 0.04, highlight 0.10 / 0.07, focus primary 0.12.
    QColor hoverColor() const;
    QColor highlightColor() const;
    QColor focusColor() const;
    // Background of card footers and dialog footers: 0xFFFBFAF8 in the light theme.
    QColor footerFill(bool dialog = false) const;

    // The application palette for the standard controls.
    QPalette palette() const;
};

} // namespace tovalia
