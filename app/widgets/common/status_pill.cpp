/*
 * Draws a label on a rounded, tone-coloured background, either through free functions that paint
 * with a caller's QPainter or as a widget that paints itself. Both routes take font, line height
 * and padding from the same helpers, so their measurements agree. The widget's setters store a
 * value and request a repaint, plus a new layout where the width can change. Its role variant
 * turns a role string into a label and tone and passes them through those same setters.
 */
#include "widgets/common/status_pill.h"

#include "theme/theme_manager.h"
#include "widgets/common/row_paint.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tovalia {

namespace {
TextStyle pillStyle() { return textStyle(TextRole::labelMedium).withWeight(600).withLineHeight(1.2); }
constexpr qreal kPadH = 9;
constexpr qreal kPadV = 4;
} // namespace

QFont statusPillFont() { return appFont(pillStyle()); }

QSizeF statusPillSize(const QString &label)
{
    const QFontMetricsF fm(statusPillFont());
    // The result stays fractional: a label 40.3 wide gives a width of 58.3.
    return {kPadH * 2 + fm.horizontalAdvance(label), kPadV * 2 + pillStyle().lineHeightPx()};
}

QString statusPillText(const QString &label, qreal width)
{
    // The extra 1 is slack against rounding. A box of 58 leaves 41 for a label 40 wide, so a box
    // sized by statusPillSize keeps its whole label. Boxes narrower than 17 would go negative and
    // are held at 0.
    return QFontMetricsF(statusPillFont()).elidedText(label, Qt::ElideRight, std::max<qreal>(0, width - 2 * kPadH + 1));
}

void paintStatusPill(QPainter &p, const QRectF &box, const QString &label, StatusTone tone)
{
    paintFittedStatusPill(p, box, statusPillText(label, box.width()), tone);
}

// Draws the text as given, with no eliding, so the caller must have fitted it to the box. The save
// and restore pair keeps the caller's pen, brush and font.
void paintFittedStatusPill(QPainter &p, const QRectF &box, const QString &text, StatusTone tone)
{
    const ToneColors colors = toneColors(currentTheme(), tone);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.background);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QFont font = statusPillFont();
    const QFontMetricsF fm(font);
    p.setPen(colors.foreground);
    p.setFont(font);
    const qreal cy = box.center().y();
    // drawText wants a baseline. Half of ascent plus descent above the centre is the text's top,
    // and the ascent leads down from there: centre 12, ascent 12, descent 4 gives 16.
    p.drawText(QPointF(box.left() + kPadH, cy - (fm.ascent() + fm.descent()) / 2 + fm.ascent()), text);
    p.restore();
}

StatusPill::StatusPill(const QString &label, StatusTone tone, QWidget *parent)
    : QWidget(parent), m_label(label), m_tone(tone)
{
    setFont(appFont(pillStyle()));
    // Maximum lets a layout narrow the pill below its size hint, where the label elides, but not
    // stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setKitAccessible(this, QAccessible::StaticText, label);
}

void StatusPill::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void StatusPill::setTone(StatusTone tone)
{
    // A tone changes colours alone, so the layout is left as it is.
    m_tone = tone;
    update();
}

void StatusPill::setIcon(const QIcon &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void StatusPill::setDot(bool dot)
{
    // While an icon is set this flag is kept without effect. Setting a null icon brings the dot
    // back.
    m_dot = dot;
    updateGeometry();
    update();
}

void StatusPill::setTip(const QString &tooltip) { setToolTip(plainToolTip(tooltip)); }

// Icon or dot plus its gap: 19, 13 or 0. paintEvent advances x by the same numbers, so change both
// together or the label gets clipped or loosely spaced.
qreal StatusPill::leadWidth() const
{
    if (showsIcon())
        return 14 + 5;
    if (showsDot())
        return 7 + 6;
    return 0;
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF fm(font());
    const qreal w = kPadH * 2 + leadWidth() + fm.horizontalAdvance(m_label);
    const qreal h = kPadV * 2 + std::max<qreal>(pillStyle().lineHeightPx(), showsIcon() ? 14 : 0);
    // Rounded up, plus one pixel of slack: 58.3 becomes 60, so rounding does not elide a label at
    // its preferred size.
    return {int(std::ceil(w)) + 1, int(std::ceil(h))};
}

// The narrowest form still holds the padding, the icon or dot and a lone ellipsis.
QSize StatusPill::minimumSizeHint() const
{
    const QSize full = sizeHint();
    const QFontMetricsF fm(font());
    return {int(std::ceil(kPadH * 2 + leadWidth() + fm.horizontalAdvance(QStringLiteral("…")))), full.height()};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    const ToneColors colors = toneColors(theme, m_tone);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(colors.background);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    qreal x = kPadH;
    const qreal cy = box.height() / 2;
    if (showsIcon()) {
        paintIcon(p, m_icon, QRectF(x, cy - 7, 14, 14), colors.foreground);
        x += 14 + 5;
    } else if (showsDot()) {
        p.setBrush(toneSolid(theme, m_tone));
        p.drawEllipse(QRectF(x, cy - 3.5, 7, 7));
        x += 7 + 6;
    }
    const QFontMetricsF fm(font());
    const qreal avail = box.width() - x - kPadH + 1;
    const QString text = fm.elidedText(m_label, Qt::ElideRight, avail);
    p.setPen(colors.foreground);
    p.setFont(font());
    p.drawText(QPointF(x, cy - (fm.ascent() + fm.descent()) / 2 + fm.ascent()), text);
}

// Matching is exact and case-sensitive, so "Owner" falls through and shows its own text in
// neutral.
RolePillLook rolePillLook(const QString &role)
{
    auto tr = [](const char *s) { return QCoreApplication::translate("tovalia::RolePill", s); };
    if (role == QLatin1String("owner"))
        return {tr("店主"), StatusTone::brand};
    if (role == QLatin1String("manager"))
        return {tr("店長"), StatusTone::info};
    if (role == QLatin1String("frontdesk"))
        return {tr("櫃台"), StatusTone::success};
    if (role == QLatin1String("staff"))
        return {tr("服務人員"), StatusTone::neutral};
    // A role this console does not know reads as sent, never as the owner's.
    return {role.trimmed().isEmpty() ? QStringLiteral("—") : role, StatusTone::neutral};
}

RolePill::RolePill(const QString &role, QWidget *parent) : StatusPill(QString(), StatusTone::neutral, parent)
{
    // The base starts with an empty label and accessible name, and this call fills in both.
    setRole(role);
}

void RolePill::setRole(const QString &role)
{
    const RolePillLook look = rolePillLook(role);
    setLabel(look.label);
    setTone(look.tone);
}

} // namespace tovalia

#include "moc_status_pill.cpp"
