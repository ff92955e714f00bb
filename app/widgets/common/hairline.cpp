/*
 * Fixes a widget's thickness at one pixel, lets it stretch the other way, and fills it with the
 * border colour that is current at each paint.
 */
#include "widgets/common/hairline.h"

#include "theme/theme_manager.h"

#include <QPainter>

namespace tovalia {

Hairline::Hairline(QWidget *parent, Qt::Orientation orientation) : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().border);
}

} // namespace tovalia
