// Design tokens of the console: what the colour scheme lacks (status families, borders, fills,
// the canvas, the dark sidebar's palette, placeholder colours, shadows), the colours of the
// navigation groups and the four shadow sets.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

namespace tovalia {

// A group's colour and its translucent tint (0.18 alpha in the dark theme, 0.10 in the light one).
struct GroupTint {
    QColor solid;
    QColor tint;
};

// One box shadow; offsets and blur in logical pixels.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
};

// Linear interpolation of two colours, channel by channel (alpha included).
QColor lerpColor(const QColor &a, const QColor &b, qreal t);
// `a` with every colour in `members` interpolated towards `b` at `t`; `isDark` is `a`'s below 0.5
// and `b`'s from 0.5. The one interpolation of the colour scheme and of the tokens.
template <typename Colors>
Colors lerpColorMembers(const Colors &a, const Colors &b, const QList<QColor Colors::*> &members, qreal t)
{
    Colors out = a;
    for (auto member : members)
        out.*member = lerpColor(a.*member, b.*member, t);
    out.isDark = t < 0.5 ? a.isDark : b.isDark;
    return out;
}
// `c` with its alpha multiplied by `factor` (clamped to 1).
QColor withAlphaFactor(const QColor &c, qreal factor);
// `c` with alpha `alpha` (0..1).
QColor withAlpha(const QColor &c, qreal alpha);

struct AppTokens {
    QColor success;
    QColor successContainer;
    QColor onSuccessContainer;
    QColor warning;
    QColor warningContainer;
    QColor onWarningContainer;
    QColor info;
    QColor infoContainer;
    QColor onInfoContainer;
    QColor sidebar;
    QColor border;
    QColor borderStrong;
    QColor subtleFill;
    QColor textFaint;
    QColor badge;
    QColor shadow;
    QColor canvas;
    QColor popover;
    QColor focusRing;
    QColor keyCap;
    QColor skeletonBase;
    QColor skeletonShine;
    QColor rowHover;
    bool isDark = false;
    QColor sidebarText;
    QColor sidebarTextActive;
    QColor sidebarTextFaint;
    QColor sidebarActive;
    QColor sidebarHover;
    QColor sidebarBorder;
    QColor sidebarAccent;
    QColor selectedFill;
    QColor errorText;

    static const AppTokens &light();
    static const AppTokens &dark();

    // The 32 colour members, in declaration order (for interpolation and tests).
    static const QList<QColor AppTokens::*> &colorMembers();

    // The colour key of an entry id or key: "dashboard.reports" and "reports" → "reports"; text
    // with a "." is cut before it; "dashboard" → "overview", "inbox" → "service".
    static QString groupKeyOf(const QString &idOrKey);

    // The group colour of an entry id or key in this theme; unknown keys take the overview colour.
    GroupTint groupColor(const QString &idOrKey) const;
    // An explicit colour with the theme's tint alpha.
    GroupTint tintOf(const QColor &solid) const;
    qreal tintAlpha() const { return isDark ? 0.18 : 0.10; }

    QList<BoxShadow> shadowSm() const;
    QList<BoxShadow> shadowMd() const;
    QList<BoxShadow> shadowLg() const;
    QList<BoxShadow> shadowCard() const;

    // Every colour interpolated at `t`; `isDark` is this side's below 0.5 and `other`'s from 0.5.
    AppTokens lerp(const AppTokens &other, qreal t) const;
    // With no other tokens (a theme that carries none), the tokens stay as they are.
    AppTokens lerp(const AppTokens *other, qreal t) const { return other ? lerp(*other, t) : *this; }

    bool operator==(const AppTokens &o) const;
};

} // namespace tovalia
