// Pictures painted once and kept by what they show: the cards and rows of a long list paint the
// same few frames, icons and badges many times over.
#pragma once

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <cmath>

namespace tovalia {

// The picture `paint` draws (antialiased, on transparent) in `size` at the device pixel ratio
// `ratio`.
template <typename Paint>
QPixmap paintedPicture(QSize size, qreal ratio, Paint paint)
{
    QPixmap picture((QSizeF(size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return picture;
}

// The same picture, kept under `key`. Each kind of picture (each `Paint`) keeps its own; a kind
// that has kept many (colours of a theme change passing by) starts again.
template <typename Paint>
const QPixmap &keptPicture(const QString &key, QSize size, qreal ratio, Paint paint)
{
    static QHash<QString, QPixmap> kept;
    const QString full = key + u'@' + QString::number(ratio);
    auto it = kept.find(full);
    if (it == kept.end()) {
        if (kept.size() >= 256)
            kept.clear();
        it = kept.insert(full, paintedPicture(size, ratio, paint));
    }
    return *it;
}

// The device pixel ratio `p` paints at when it is whole and its origin on whole device pixels, so
// that a kept picture lands on the pixels a direct paint would; 0 otherwise (a fractional ratio,
// a rotation, a scale of its own).
inline int wholePixelRatio(const QPainter &p)
{
    const QTransform toDevice = p.deviceTransform();
    const qreal scale = toDevice.m11();
    const int ratio = int(std::lround(scale));
    const bool whole = toDevice.type() <= QTransform::TxScale && ratio >= 1 && scale == ratio &&
                       toDevice.m22() == scale && toDevice.dx() == std::round(toDevice.dx()) &&
                       toDevice.dy() == std::round(toDevice.dy());
    return whole ? ratio : 0;
}

// A colour as a key's part.
inline QString colorKey(const QColor &color) { return QString::number(color.rgba(), 16); }

} // namespace tovalia
