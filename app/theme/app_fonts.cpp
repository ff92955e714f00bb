/*
 * Turns a text role into size, weight and spacing, and such a style into a QFont. appFont()
 * combines the style with the shared family list and converts its logical pixel size to points for
 * the primary screen. The family list is built once and kept for the life of the process.
 */
#include "theme/app_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace tovalia {

TextStyle textStyle(TextRole role)
{
    switch (role) {
    case TextRole::displayLarge: return {48, 700, -0.6, 1.15};
    case TextRole::displayMedium: return {40, 700, -0.5, 1.15};
    case TextRole::displaySmall: return {34, 700, -0.5, 1.15};
    case TextRole::headlineLarge: return {30, 700, -0.3, 1.25};
    case TextRole::headlineMedium: return {28, 700, -0.3, 1.25};
    case TextRole::headlineSmall: return {28, 700, -0.3, 1.25};
    case TextRole::titleLarge: return {19, 600, -0.2, 1.35};
    case TextRole::titleMedium: return {16, 600, -0.1, 1.4};
    case TextRole::titleSmall: return {15, 600, 0, 1.4};
    case TextRole::bodyLarge: return {15.5, 400, 0, 1.55};
    case TextRole::bodyMedium: return {14.5, 400, 0, 1.5};
    case TextRole::bodySmall: return {13, 400, 0, 1.45};
    case TextRole::labelLarge: return {14.5, 600, 0, 1.3};
    case TextRole::labelMedium: return {13, 500, 0, 1.3};
    case TextRole::labelSmall: return {12, 500, 0.1, 1.3};
    }
    // Reached only by a value outside the listed roles, which gets a default TextStyle.
    return {};
}

QStringList appFontFamilies()
{
    // Built on the first call, so that call should come after the QGuiApplication exists; the
    // system's own family is asked for only then and goes ahead of the named Chinese fonts.
    static const QStringList families = [] {
        QStringList out;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            out << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        out << QStringLiteral("Noto Sans CJK TC") << QStringLiteral("PingFang TC") << QStringLiteral("Heiti TC")
            << QStringLiteral("Noto Sans TC") << QStringLiteral("Microsoft JhengHei");
        // Drops an empty name, should the system font report no family.
        out.removeAll(QString());
        return out;
    }();
    return families;
}

QFont appFont(const TextStyle &style)
{
    QFont font;
    font.setFamilies(appFontFamilies());
    // Sizes are logical pixels; a point size carries the fraction (15.5, 14.5) that a pixel size
    // would round away.
    qreal dpi = 96;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->primaryScreen())
        dpi = app->primaryScreen()->logicalDotsPerInchY();
    // At 96 dpi, 14.5 pixels become 14.5 * 72 / 96 = 10.875 points, which Qt turns back into 14.5
    // pixels at that resolution.
    font.setPointSizeF(style.size * 72.0 / dpi);
    font.setWeight(QFont::Weight(style.weight));
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    // Hints only vertically, leaving glyph widths unrounded so that fractional sizes and letter
    // spacing keep their effect.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

} // namespace tovalia
