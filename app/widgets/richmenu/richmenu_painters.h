// The painted parts of the rich-menu editor that are no ordinary views: the dotted stage behind
// the canvas, the dashed outline around a multi-selection, the grid of a page without picture,
// the areas inside a page thumbnail and the crop dialog's overlay. Each painter holds only the
// values it is given, draws into the box it is handed, and tells from its previous instance
// whether it must draw again. Everything is painted anti-aliased.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace tovalia {

// Dots of radius 0.9 every 18 pixels, the first at (9, 9).
class StagePainter {
public:
    explicit StagePainter(QColor dot) : m_dot(dot) {}
    // The editor's dot colour: white at 12 % in the dark theme, black at 8 % in the light one.
    static QColor dotColor(bool dark);
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const StagePainter &previous) const { return previous.m_dot != m_dot; }

private:
    QColor m_dot;
};

// A dashed outline along the box's edges, dash 5 and gap 4, each edge from its first corner.
class DashedRectPainter {
public:
    explicit DashedRectPainter(QColor line) : m_line(line) {}
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const DashedRectPainter &previous) const { return previous.m_line != m_line; }

private:
    QColor m_line;
};

// Lines every 250 page pixels across a page of height `height` that has no picture.
class GridPainter {
public:
    GridPainter(QColor line, int height) : m_line(line), m_height(height) {}
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const GridPainter &previous) const
    {
        return previous.m_line != m_line || previous.m_height != m_height;
    }

private:
    QColor m_line;
    int m_height;
};

// The page's areas as small filled and outlined rectangles over a thumbnail.
class ThumbPainter {
public:
    ThumbPainter(QList<RichMenuArea> areas, int height, QColor fill, QColor outline)
        : m_areas(std::move(areas)), m_height(height), m_fill(fill), m_outline(outline)
    {
    }
    void paint(QPainter &p, QSizeF size) const;
    // Another area list (even an equal one) or another colour; the height alone does not repaint.
    bool shouldRepaint(const ThumbPainter &previous) const;

private:
    QList<RichMenuArea> m_areas;
    int m_height;
    QColor m_fill;
    QColor m_outline;
};

// The crop dialog's overlay: the outside of the frame darkened, the areas outlined and numbered
// inside the frame, the frame in white.
class OverlayPainter {
public:
    OverlayPainter(QRectF frame, QList<RichMenuArea> areas, int targetWidth, int targetHeight, QFont labelFont,
                   QColor labelColor = Qt::white)
        : m_frame(frame), m_areas(std::move(areas)), m_targetWidth(targetWidth), m_targetHeight(targetHeight),
          m_labelFont(std::move(labelFont)), m_labelColor(labelColor)
    {
    }
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const OverlayPainter &previous) const;

private:
    QRectF m_frame;
    QList<RichMenuArea> m_areas;
    int m_targetWidth;
    int m_targetHeight;
    QFont m_labelFont;
    QColor m_labelColor;
};

} // namespace tovalia
