/*
 * Paints a rounded square with an icon in it, sized and coloured by a few stored settings. The
 * setters store a value and request a repaint; the colours are worked out by tint() only when
 * painting or when asked, so a change of theme or group needs no stored colour to be refreshed.
 */
#include "widgets/common/icon_chip.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/shell_scope.h"

#include <QLinearGradient>
#include <QPainter>

namespace tovalia {

GroupTint kitGroupTint(const QWidget *widget, const std::optional<QColor> &color, const QString &groupKey)
{
    const AppTokens &tokens = currentTokens();
    if (color)
        return tokens.tintOf(*color);
    return tokens.groupColor(groupKey.isEmpty() ? ambientGroupKey(widget) : groupKey);
}

IconChip::IconChip(const QIcon &icon, int size, QWidget *parent) : QWidget(parent), m_icon(icon), m_size(size)
{
    setFixedSize(size, size);
}

void IconChip::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void IconChip::setGroupKey(const QString &key)
{
    m_groupKey = key;
    update();
}

void IconChip::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

void IconChip::setColorFn(std::function<QColor()> fn)
{
    m_colorFn = std::move(fn);
    update();
}

GroupTint IconChip::tint() const
{
    // The function's result goes in as an explicit colour, which kitGroupTint() prefers, so the
    // empty key is not consulted.
    if (m_colorFn)
        return kitGroupTint(this, m_colorFn(), QString());
    return kitGroupTint(this, m_color, m_groupKey);
}

void IconChip::setChipSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

void IconChip::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

void IconChip::paintEvent(QPaintEvent *)
{
    const GroupTint t = tint();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_size, m_size);
    p.setPen(Qt::NoPen);
    if (m_filled) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, lerpColor(t.solid, QColor(Qt::white), 0.12));
        g.setColorAt(1, t.solid);
        p.setBrush(g);
    } else {
        p.setBrush(t.tint);
    }
    p.drawRoundedRect(box, 0.3 * m_size, 0.3 * m_size);
    // The icon takes 54 percent of the side and is centred: a chip of 32 gives 17.28 with 7.36
    // left on each side.
    const qreal icon = 0.54 * m_size;
    paintIcon(p, m_icon, QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon),
              m_filled ? QColor(Qt::white) : t.solid);
}

} // namespace tovalia

#include "moc_icon_chip.cpp"
