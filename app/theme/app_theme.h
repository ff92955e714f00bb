// The console's two themes: a colour scheme, the design tokens and the type scale, plus the
// derived colours that the global component styling uses.
#pragma once

#include "theme/app_tokens.h"
#include "theme/color_scheme.h"

#include <QFont>
#include <QPalette>
#include <QStringList>

namespace tovalia {

enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

// One style of the type scale. Sizes and spacing in logical pixels; `lineHeight` is a factor of
// the size.
struct TextStyle {
    qreal size = 14.5;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal lineHeight = 1.5;

    TextStyle withSize(qreal s) const { TextStyle t = *this; t.size = s; return t; }
    TextStyle withWeight(int w) const { TextStyle t = *this; t.weight = w; return t; }
    TextStyle withLineHeight(qreal h) const { TextStyle t = *this; t.lineHeight = h; return t; }
    TextStyle withLetterSpacing(qreal s) const { TextStyle t = *this; t.letterSpacing = s; return t; }
    qreal lineHeightPx() const { return size * lineHeight; }
};

TextStyle textStyle(TextRole role);

// The font families, in order: the system UI font, then the Chinese fallbacks ("Noto Sans CJK TC"
// first on Linux, then the macOS and Windows faces).
QStringList appFontFamilies();
// A font for `style`, its size set exactly in logical pixels.
QFont appFont(const TextStyle &style);
inline QFont appFont(TextRole role) { return appFont(textStyle(role)); }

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
