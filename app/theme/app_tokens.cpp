/*
 * Builds the light and dark token sets and derives further colours from them. Each set is filled
 * once, on the first call of its accessor, and then handed out by const reference. A group lookup
 * turns an entry id into a key, finds that key's light and dark pair and adds the translucent tint
 * of the current set. The shadow sets are computed on each call from the tokens. Interpolation and
 * comparison both walk one list of member pointers, so a colour field takes part in them only if
 * it is listed there.
 */
#include "theme/app_tokens.h"

#include <QHash>
#include <algorithm>

namespace tovalia {

namespace {

// Reads 0xAARRGGBB with its alpha; the QColor constructor that takes a QRgb would drop the alpha
// and make the shadow and focus ring opaque.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

// Every colour must be assigned here and in makeDark(), because a default-constructed QColor is
// invalid.
AppTokens makeLight()
{
    AppTokens t;
    t.success = argb(0xFF12804F);
    t.successContainer = argb(0xFFE3F3EA);
    t.onSuccessContainer = argb(0xFF0A4A2E);
    t.warning = argb(0xFFB8690A);
    t.warningContainer = argb(0xFFFCF0DC);
    t.onWarningContainer = argb(0xFF6E3D05);
    t.info = argb(0xFF2F6FEB);
    t.infoContainer = argb(0xFFE8F0FD);
    t.onInfoContainer = argb(0xFF1C3E8C);
    t.sidebar = argb(0xFF10221A);
    t.border = argb(0xFFE6E4DD);
    t.borderStrong = argb(0xFFD5D2C9);
    t.subtleFill = argb(0xFFF2F0EA);
    t.textFaint = argb(0xFF878D88);
    t.badge = argb(0xFFE5484D);
    // Alpha 0x14 is 20 of 255, about 0.08. The small, medium and large shadow sets scale this
    // value, so changing it changes all three.
    t.shadow = argb(0x14182019);
    t.canvas = argb(0xFFF6F5F1);
    t.popover = argb(0xFFFFFFFF);
    t.focusRing = argb(0x590E7A4D);
    t.keyCap = argb(0xFFF2F0EA);
    t.skeletonBase = argb(0xFFECEAE3);
    t.skeletonShine = argb(0xFFF8F7F3);
    t.rowHover = argb(0xFFF7F6F2);
    t.isDark = false;
    t.sidebarText = argb(0xFFB9C7BF);
    t.sidebarTextActive = argb(0xFFFFFFFF);
    t.sidebarTextFaint = argb(0xFF7E9488);
    t.sidebarActive = argb(0xFF1F3A2D);
    t.sidebarHover = argb(0xFF172D22);
    t.sidebarBorder = argb(0xFF1E3428);
    t.sidebarAccent = argb(0xFF3DD68C);
    t.selectedFill = argb(0xFFE6F2EB);
    t.errorText = argb(0xFFC8412F);
    return t;
}

AppTokens makeDark()
{
    AppTokens t;
    t.success = argb(0xFF3DD68C);
    t.successContainer = argb(0xFF12301F);
    t.onSuccessContainer = argb(0xFFB5F0D1);
    t.warning = argb(0xFFF2AE55);
    t.warningContainer = argb(0xFF33250F);
    t.onWarningContainer = argb(0xFFFADDB0);
    t.info = argb(0xFF7FA6FA);
    t.infoContainer = argb(0xFF16233F);
    t.onInfoContainer = argb(0xFFCFDDFF);
    t.sidebar = argb(0xFF0B1410);
    t.border = argb(0xFF262D29);
    t.borderStrong = argb(0xFF353D38);
    t.subtleFill = argb(0xFF1C2320);
    t.textFaint = argb(0xFF7D8681);
    t.badge = argb(0xFFF2555A);
    // Alpha 0x80 is about 0.50, far stronger than in the light set, so that a shadow still shows
    // on dark surfaces.
    t.shadow = argb(0x80000000);
    t.canvas = argb(0xFF0F1311);
    t.popover = argb(0xFF1A201D);
    t.focusRing = argb(0x663DD68C);
    t.keyCap = argb(0xFF222926);
    t.skeletonBase = argb(0xFF1D2421);
    t.skeletonShine = argb(0xFF262E2A);
    t.rowHover = argb(0xFF1A201D);
    t.isDark = true;
    t.sidebarText = argb(0xFFB9C7BF);
    t.sidebarTextActive = argb(0xFFFFFFFF);
    t.sidebarTextFaint = argb(0xFF6F8379);
    t.sidebarActive = argb(0xFF1F3A2D);
    t.sidebarHover = argb(0xFF13211A);
    t.sidebarBorder = argb(0xFF17251E);
    t.sidebarAccent = argb(0xFF3DD68C);
    t.selectedFill = argb(0xFF153024);
    t.errorText = argb(0xFFF47A6C);
    return t;
}

// Raw ARGB values rather than QColor; groupColor() converts the one it picks.
struct GroupColors {
    quint32 light;
    quint32 dark;
};

// Keys must be in the form that groupKeyOf() returns. The "overview" entry must stay, since
// groupColor() falls back to it and reads the result without another check.
const QHash<QString, GroupColors> &groupTable()
{
    static const QHash<QString, GroupColors> table = {
        {QStringLiteral("overview"), {0xFF0E7A4D, 0xFF3DD68C}},
        {QStringLiteral("service"), {0xFF2F6FEB, 0xFF6E9BFF}},
        {QStringLiteral("customers"), {0xFF7C5CFC, 0xFFA48BFF}},
        {QStringLiteral("bookings"), {0xFFE8890C, 0xFFF5A53D}},
        {QStringLiteral("staff"), {0xFFDB2777, 0xFFF472B6}},
        {QStringLiteral("ai"), {0xFF0D9488, 0xFF2DD4BF}},
        {QStringLiteral("line"), {0xFF06C755, 0xFF2EDB72}},
        {QStringLiteral("settings"), {0xFF64748B, 0xFF9AA8BC}},
        {QStringLiteral("reports"), {0xFF4F46E5, 0xFF8B8CF8}},
    };
    return table;
}

} // namespace

// The ends return the input colour itself, so a finished transition lands exactly on its target
// and a `t` outside 0..1 does not overshoot.
QColor lerpColor(const QColor &a, const QColor &b, qreal t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Both sides are brought to RGB first, because the channels of two colour models cannot be
    // mixed. Alpha goes from 20 to 128 at `t` 0.5 as 20 + 108 * 0.5 = 74.
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    auto mix = [t](float x, float y) { return std::clamp<float>(x + (y - x) * float(t), 0.f, 1.f); };
    return QColor::fromRgbF(mix(ra.redF(), rb.redF()), mix(ra.greenF(), rb.greenF()), mix(ra.blueF(), rb.blueF()),
                            mix(ra.alphaF(), rb.alphaF()));
}

QColor withAlphaFactor(const QColor &c, qreal factor)
{
    QColor out = c;
    out.setAlphaF(float(std::clamp<qreal>(c.alphaF() * factor, 0.0, 1.0)));
    return out;
}

QColor withAlpha(const QColor &c, qreal alpha)
{
    QColor out = c;
    out.setAlphaF(float(std::clamp<qreal>(alpha, 0.0, 1.0)));
    return out;
}

// The local static is built on the first call and lives until the program ends, so callers may
// keep the reference.
const AppTokens &AppTokens::light()
{
    static const AppTokens t = makeLight();
    return t;
}

const AppTokens &AppTokens::dark()
{
    static const AppTokens t = makeDark();
    return t;
}

// A new colour field must be added here too: left out, it would keep the starting side's colour in
// lerp() and go unnoticed by operator==. `isDark` is not a colour and is handled separately by
// both.
const QList<QColor AppTokens::*> &AppTokens::colorMembers()
{
    static const QList<QColor AppTokens::*> members = {
        &AppTokens::success,           &AppTokens::successContainer, &AppTokens::onSuccessContainer,
        &AppTokens::warning,           &AppTokens::warningContainer, &AppTokens::onWarningContainer,
        &AppTokens::info,              &AppTokens::infoContainer,    &AppTokens::onInfoContainer,
        &AppTokens::sidebar,           &AppTokens::border,           &AppTokens::borderStrong,
        &AppTokens::subtleFill,        &AppTokens::textFaint,        &AppTokens::badge,
        &AppTokens::shadow,            &AppTokens::canvas,           &AppTokens::popover,
        &AppTokens::focusRing,         &AppTokens::keyCap,           &AppTokens::skeletonBase,
        &AppTokens::skeletonShine,     &AppTokens::rowHover,         &AppTokens::sidebarText,
        &AppTokens::sidebarTextActive, &AppTokens::sidebarTextFaint, &AppTokens::sidebarActive,
        &AppTokens::sidebarHover,      &AppTokens::sidebarBorder,    &AppTokens::sidebarAccent,
        &AppTokens::selectedFill,      &AppTokens::errorText,
    };
    return members;
}

QString AppTokens::groupKeyOf(const QString &idOrKey)
{
    // Must come before the cut at the dot, which would turn "dashboard.reports" into "dashboard"
    // and then into "overview".
    if (idOrKey == QLatin1String("dashboard.reports") || idOrKey == QLatin1String("reports"))
        return QStringLiteral("reports");
    QString key = idOrKey;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    // Only the part before the first dot counts, so "inbox.a.b" becomes "inbox" and then
    // "service". Text without a dot stays whole.
    if (dot >= 0)
        key.truncate(dot);
    if (key == QLatin1String("dashboard"))
        return QStringLiteral("overview");
    if (key == QLatin1String("inbox"))
        return QStringLiteral("service");
    return key;
}

GroupTint AppTokens::groupColor(const QString &idOrKey) const
{
    const auto &table = groupTable();
    auto it = table.constFind(groupKeyOf(idOrKey));
    if (it == table.constEnd())
        it = table.constFind(QStringLiteral("overview"));
    // The solid colour is chosen by `isDark`, and tintOf() takes its alpha from the same flag, so
    // the two match.
    return tintOf(argb(isDark ? it->dark : it->light));
}

GroupTint AppTokens::tintOf(const QColor &solid) const { return {solid, withAlpha(solid, tintAlpha())}; }

QList<BoxShadow> AppTokens::shadowSm() const { return {{withAlphaFactor(shadow, 0.8), {0, 1}, 3}}; }

// A tight contact shadow lies under a wide soft one. In the light set the first has alpha 0.08 *
// 0.6, about 0.05.
QList<BoxShadow> AppTokens::shadowMd() const
{
    return {{withAlphaFactor(shadow, 0.6), {0, 1}, 4}, {shadow, {0, 8}, 18}};
}

QList<BoxShadow> AppTokens::shadowLg() const
{
    // The factor 1.8 strengthens the wide shadow: about 0.14 in the light set and 0.90 in the dark
    // one, still below the clamp at 1.
    return {{shadow, {0, 3}, 10}, {withAlphaFactor(shadow, 1.8), {0, 24}, 56}};
}

QList<BoxShadow> AppTokens::shadowCard() const
{
    // Starts from plain black with a fixed alpha per theme, so the `shadow` token has no effect on
    // cards.
    return {{withAlpha(QColor(Qt::black), isDark ? 0.25 : 0.04), {0, 1}, 2}};
}

AppTokens AppTokens::lerp(const AppTokens &other, qreal t) const
{
    return lerpColorMembers(*this, other, colorMembers(), t);
}

bool AppTokens::operator==(const AppTokens &o) const
{
    // The flag is compared on its own because tint and card shadow depend on it even where all
    // colours agree.
    if (isDark != o.isDark)
        return false;
    // rgba() compares 8 bits per channel, so rounding differences below that, as interpolation can
    // leave, do not count.
    for (auto member : colorMembers())
        if ((this->*member).rgba() != (o.*member).rgba())
            return false;
    return true;
}

} // namespace tovalia
