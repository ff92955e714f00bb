#include "theme/app_theme.h"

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
    return {};
}

QStringList appFontFamilies()
{
    static const QStringList families = [] {
        QStringList out;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            out << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        out << QStringLiteral("Noto Sans CJK TC") << QStringLiteral("PingFang TC") << QStringLiteral("Heiti TC")
            << QStringLiteral("Noto Sans TC") << QStringLiteral("Microsoft JhengHei");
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
    font.setPointSizeF(style.size * 72.0 / dpi);
    font.setWeight(QFont::Weight(style.weight));
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

const AppTheme &AppTheme::light()
{
    static const AppTheme t{ColorScheme::light(), AppTokens::light()};
    return t;
}

const AppTheme &AppTheme::dark()
{
    static const AppTheme t{ColorScheme::dark(), AppTokens::dark()};
    return t;
}

AppTheme AppTheme::lerp(const AppTheme &other, qreal t) const
{
    return {scheme.lerp(other.scheme, t), tokens.lerp(other.tokens, t)};
}

QColor AppTheme::hoverColor() const { return withAlpha(scheme.onSurface, isDark() ? 0.06 : 0.04); }

QColor AppTheme::highlightColor() const { return withAlpha(scheme.onSurface, isDark() ? 0.10 : 0.07); }

QColor AppTheme::focusColor() const { return withAlpha(scheme.primary, 0.12); }

QColor AppTheme::footerFill(bool dialog) const
{
    if (!isDark())
        return QColor::fromRgba(0xFFFBFAF8);
    return dialog ? QColor(Qt::transparent) : withAlpha(QColor(Qt::white), 0.02);
}

QPalette AppTheme::palette() const
{
    const ColorScheme &s = scheme;
    const AppTokens &k = tokens;
    QPalette p;
    auto all = [&p](QPalette::ColorRole role, const QColor &c) { p.setColor(role, c); };
    all(QPalette::Window, k.canvas);
    all(QPalette::WindowText, s.onSurface);
    all(QPalette::Base, s.surface);
    all(QPalette::AlternateBase, s.surfaceContainerLow);
    all(QPalette::ToolTipBase, QColor::fromRgba(isDark() ? 0xFF2A332E : 0xFF10221A));
    all(QPalette::ToolTipText, Qt::white);
    all(QPalette::PlaceholderText, k.textFaint);
    all(QPalette::Text, s.onSurface);
    all(QPalette::Button, s.surface);
    all(QPalette::ButtonText, s.onSurface);
    all(QPalette::BrightText, Qt::white);
    all(QPalette::Light, s.surfaceBright);
    all(QPalette::Midlight, k.border);
    all(QPalette::Mid, k.borderStrong);
    all(QPalette::Dark, s.outline);
    all(QPalette::Shadow, k.shadow);
    all(QPalette::Highlight, withAlpha(s.primary, 0.22));
    all(QPalette::HighlightedText, s.onSurface);
    all(QPalette::Link, s.primary);
    all(QPalette::LinkVisited, s.primary);
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, isDark() ? s.surface : QColor::fromRgba(0xFFFBFAF8));
    p.setColor(QPalette::Disabled, QPalette::Button, k.subtleFill);
    return p;
}

} // namespace tovalia
