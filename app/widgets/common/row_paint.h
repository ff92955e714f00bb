// Pieces of the kit for painted rows (item delegates), drawn as the kit's widgets draw them: the
// plain status pill, the selection bar at a given inset, and the contact avatar.
#pragma once

#include "theme/status_tone.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QColor;
class QPainter;
class QRect;

namespace tovalia {

// A StatusPill without icon or dot: its font, its size for a label, and the pill itself in `box`.
QFont statusPillFont();
QSizeF statusPillSize(const QString &label);
void paintStatusPill(QPainter &painter, const QRectF &box, const QString &label, StatusTone tone);
// The label as a pill `width` wide shows it (cut with an ellipsis where it does not fit), and the
// pill painted with a label so fitted: a painted row that keeps its pills' texts fits them once.
QString statusPillText(const QString &label, qreal width);
void paintFittedStatusPill(QPainter &painter, const QRectF &box, const QString &fitted, StatusTone tone);

// The selected row's bar (see ListRow) `inset` short of the row's top and bottom.
void paintSelectionBar(QPainter *p, const QRect &row, const QColor &color, int inset);

// The letter font of an avatar of `radius`.
QFont avatarLetterFont(qreal radius);
// An avatar in the circle `circle`: the letter of `name` on its tint, and `picture` over it when
// it is not null.
void paintContactAvatar(QPainter &painter, const QRectF &circle, const QString &name, const QImage &picture,
                        const QFont &letterFont);

} // namespace tovalia
