// One booking drawn inside a column of the calendar time grid. The grid decides where the block
// goes and how high it is; the block decides what it shows at that height, colours itself by the
// booking's status and composes the summary shown while the mouse rests on it. It is a value the
// grid paints (a week can hold thousands of bookings; they are not widgets of their own).
#pragma once

#include "models/booking/booking_models.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

class QPainter;

namespace tovalia {

struct AppTheme;

class BookingBlock {
public:
    // What fits: the time range, name and detail (≥ 56 px); the start and the name (34–56 px);
    // one 12 px line of start and name (below 34 px).
    enum class Content { full, startAndName, line };

    static constexpr int kHoverDelayMs = 450;
    static constexpr qreal kRadius = 8;
    static constexpr qreal kAccentWidth = 3.5;

    // `width`: the block's width when known; a block narrower than calendar::kCompactBlockBelow
    // is a compact tile.
    BookingBlock(const Booking &booking, qreal height, qreal width = -1);

    static Content contentFor(qreal height);
    // The customer name, "（未填姓名）" when empty; "・3 位" added for two people or more.
    static QString nameOf(const Booking &booking);
    // The service label and the resource name, whichever are set, joined with "・".
    static QString detailOf(const Booking &booking);

    const Booking &booking() const { return m_booking; }
    qreal height() const { return m_height; }
    Content content() const { return contentFor(m_height); }
    QString name() const { return nameOf(m_booking); }
    QString detail() const { return detailOf(m_booking); }
    // The detail text's lines: 2 from 96 px, 1 from 74 px, else none (or none when it is empty).
    int detailLines() const;
    // A compact tile: the service, the start and the resource, one short line each.
    bool compact() const;
    // The lines shown above the detail, top to bottom ("10:00–11:00", "王小明"); a compact tile's
    // lines ("拉花課程", "15:00", "小雯") as many as its height holds.
    QStringList textLines() const;

    // The tooltip: the name in bold (the only markup; everything else escaped), then the day and
    // times, the service line, the status line and the customer's confirmation.
    QString summaryHtml() const;

    // Drawn subdued (cancelled, rejected, expired): 70 % opacity, no shadow, name struck through.
    bool muted() const;
    qreal opacity() const { return muted() ? 0.7 : 1.0; }
    bool hasShadow(const AppTheme &theme) const;
    QColor borderColor(const AppTheme &theme) const;

    // The whole block in `rect` (its shadow reaches outside).
    void paint(QPainter &painter, const QRectF &rect, bool hovered, const AppTheme &theme) const;

private:
    void paintCompact(QPainter &p, const QRectF &rect, const AppTheme &theme) const;

    Booking m_booking;
    qreal m_height;
    qreal m_width;
};

} // namespace tovalia
