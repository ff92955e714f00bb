// The console's type scale and the fonts it is drawn in: the system UI font with the Chinese
// fallbacks after it.
#pragma once

#include <QFont>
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

} // namespace tovalia
