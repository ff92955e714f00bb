/*
 * Draws a count in a pill 20 pixels high whose width follows the text, measured in the same font
 * it is painted with.
 */
#include "widgets/common/count_badge.h"

#include "theme/theme_manager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tovalia {

QString countBadgeText(int count) { return count < 100 ? QString::number(count) : QStringLiteral("99+"); }

CountBadge::CountBadge(int count, QWidget *parent) : QWidget(parent), m_count(count)
{
    TextStyle style{12, 700, 0, 1.0};
    setFont(appFont(style));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void CountBadge::setCount(int count)
{
    m_count = count;
    setAccessibleName(text());
    // The new text may be wider or narrower, and the fixed size policy takes the width from
    // sizeHint().
    updateGeometry();
    update();
}

void CountBadge::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QSize CountBadge::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Text 7 wide gives 19, raised to 20, which with corners of 10 is a circle; text 21.3 wide
    // gives 33.3, rounded up to 34.
    return {std::max(20, int(std::ceil(fm.horizontalAdvance(text()) + 12))), 20};
}

void CountBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), 20);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color.value_or(currentTokens().badge));
    p.drawRoundedRect(box, 10, 10);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(box, Qt::AlignCenter, text());
}

} // namespace tovalia

#include "moc_count_badge.cpp"
