/*
 * Paints a pill in the colours of the current theme, read anew at each paint.
 */
#include "widgets/common/pill_frame.h"

#include "theme/theme_manager.h"

#include <QPainter>

namespace tovalia {

PillFrame::PillFrame(Edge edge, QWidget *parent) : QWidget(parent), m_edge(edge) {}

void PillFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    p.setPen(QPen(m_edge == Edge::divider ? theme.scheme.outlineVariant : theme.tokens.border, 1));
    p.setBrush(theme.tokens.subtleFill);
    // Half a pixel inwards, the 1 px border falls on whole pixels and is not clipped at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace tovalia
