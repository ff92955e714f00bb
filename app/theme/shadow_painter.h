// Box shadows under rounded rectangles, blurred like CSS box shadows. The blurred corner images
// are cached (bounded) and stretched as nine slices, so a shadow costs a few image draws.
#pragma once

#include "theme/app_tokens.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace tovalia {

void paintBoxShadow(QPainter &painter, const QRectF &rect, qreal radius, const BoxShadow &shadow);
void paintBoxShadows(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows);
// How far a shadow set reaches beyond its rectangle on each side (for margins).
qreal shadowReach(const QList<BoxShadow> &shadows);

} // namespace tovalia
