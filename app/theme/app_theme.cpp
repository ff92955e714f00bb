/*
 * Joins a colour scheme and a set of tokens into the light and dark themes, blends two themes, and
 * derives from them the state tints, the footer's ground and the application's QPalette. The
 * derived colours are worked out at each call, so those of a blended theme follow its blend.
 */
#include "theme/app_theme.h"

namespace tovalia {

const AppTheme &AppTheme::light()
{
    // Built at the first call and kept until the program ends, so callers may hold the reference.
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
    // Both halves take the same `t`, so they stay in step.
    return {scheme.lerp(other.scheme, t), tokens.lerp(other.tokens, t)};
}

QColor AppTheme::hoverColor() const { return withAlpha(scheme.onSurface, isDark() ? 0.06 : 0.04); }

QColor AppTheme::highlightColor() const { return withAlpha(scheme.onSurface, isDark() ? 0.10 : 0.07); }

QColor AppTheme::focusColor() const { return withAlpha(scheme.primary, 0.12); }

QColor AppTheme::footerFill(bool dialog) const
{
    // In the light theme the argument makes no difference.
    if (!isDark())
        return QColor::fromRgba(0xFFFBFAF8);
    return dialog ? QColor(Qt::transparent) : withAlpha(QColor(Qt::white), 0.02);
}

QPalette AppTheme::palette() const
{
    const ColorScheme &s = scheme;
    const AppTokens &k = tokens;
    QPalette p;
    // Without a colour group setColor() writes to the active, inactive and disabled groups alike.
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
    // The disabled colours must come after the general ones, which would otherwise overwrite them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, isDark() ? s.surface : QColor::fromRgba(0xFFFBFAF8));
    p.setColor(QPalette::Disabled, QPalette::Button, k.subtleFill);
    return p;
}

} // namespace tovalia
