/*
 * Draws a calendar of columns with a header row, a scrolling body and a time gutter, and turns
 * clicks on them into the callbacks of its inputs. The grid owns the inputs, the current time and
 * all geometry; the header and body widgets read these straight from it when they paint or test
 * the mouse. New inputs, a resize or a show lead to relayout, which computes widths, scale and
 * block rectangles in that order. Painting, hover, clicks and tooltips then use the same stored
 * rectangles. Timers move the current time on and delay the hover summary.
 */
#include "widgets/booking/booking_calendar_grid.h"
#include "models/booking/schedule_models.h"

#include "core/clock.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_block.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/booking/resource_avatar.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

// ---- Painters

void BookingHatchPainter::paint(QPainter &p, const QRectF &rect) const
{
    // An empty rectangle returns before the painter is touched; otherwise the clip cuts the
    // diagonals, which run past the left and right sides.
    if (rect.isEmpty())
        return;
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    if (fill)
        p.fillRect(rect, *fill);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hatch, 1));
    const qreal w = rect.width();
    const qreal h = rect.height();
    // A spacing of zero or less would keep the loop below from ever ending, so the step is at
    // least 1.
    const qreal step = std::max<qreal>(1, spacing);
    // Each line climbs at 45 degrees from the bottom edge to the top, h px further right. Starting
    // at -h covers the upper left corner: for a 100 × 40 area with spacing 8, x runs from -40 to
    // 96, which makes 18 lines.
    for (qreal x = -h; x < w; x += step)
        p.drawLine(QPointF(rect.left() + x, rect.top() + h), QPointF(rect.left() + x + h, rect.top()));
    p.restore();
}

void CalendarGridPainter::paint(QPainter &p, const QRectF &area, const QRectF &exposed) const
{
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    QPen dashed(halfLine, 1);
    dashed.setDashPattern({3, 3});
    // Dash lengths count in pen widths, so this is 3 px on and 3 px off. Qt's default square cap
    // would lengthen each dash by half a pen width at both ends and narrow the gaps.
    dashed.setCapStyle(Qt::FlatCap);
    // The loop includes the closing hour but draws no half line after it: 12 hours give 13 full
    // lines and 12 dashed ones. Lines outside the exposed rectangle are skipped, with 1 px of
    // slack for their thickness.
    for (int i = 0; i <= hours; ++i) {
        const qreal y = area.top() + topInset + i * hourPx;
        if (y + 1 >= exposed.top() && y - 1 <= exposed.bottom())
            p.fillRect(QRectF(area.left(), y, area.width(), 1), line);
        const qreal half = y + hourPx / 2;
        if (i < hours && half + 1 >= exposed.top() && half - 1 <= exposed.bottom()) {
            p.setPen(dashed);
            p.drawLine(QPointF(area.left(), half + 0.5), QPointF(area.right(), half + 0.5));
        }
    }
    p.restore();
}

namespace {

QFont pxFont(qreal size, int weight)
{
    return appFont(textStyle(TextRole::labelMedium).withSize(size).withWeight(weight));
}

bool isPast(const CalendarColumn &c, const QDateTime &now)
{
    // Only columns with a day number can be past, so a column headed by an avatar is not dimmed,
    // whatever its date.
    return c.dayNumber && dateOnly(c.date) < dateOnly(now);
}

bool isTodayHeader(const CalendarColumn &c, const QDateTime &now) { return c.dayNumber && sameDay(c.date, now); }

constexpr qreal kAvatar = 26;
constexpr qreal kPill = 32;
constexpr qreal kCircle = 28;
constexpr qreal kSubGap = 3;
constexpr qreal kCapacityGap = 6;
constexpr qreal kCapacityRow = 14;
constexpr qreal kCapacityPad = 10;

} // namespace

// ---- Header row

class CalendarGridHeader final : public QWidget {
public:
    // The attribute tells Qt not to clear the background, so paintEvent has to fill the whole area
    // itself before drawing columns. The widget starts without a parent; the grid gives it one.
    explicit CalendarGridHeader(BookingCalendarGrid *grid) : QWidget(nullptr), m_grid(grid)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Height of the first row (title and day number, or avatar and name).
    static qreal titleRowHeight(const CalendarColumn &c, bool narrow)
    {
        // These heights must match what paintColumn draws: 26 for an avatar, 32 for the pill, and
        // in narrow columns the title line, a gap of 2 and the 28 px circle.
        if (!c.dayNumber)
            return kAvatar;
        if (!narrow)
            return kPill;
        return QFontMetricsF(pxFont(12, 400)).height() + 2 + kCircle;
    }
    static qreal heightOf(const CalendarColumn &c, bool narrow)
    {
        // Adds both paddings, the title row, the gap and one text line, plus 6 + 14 = 20 px when
        // the column has a capacity. The text line counts even when there is nothing to say in it.
        // relayout takes the tallest column for the whole header.
        qreal h = BookingCalendarGrid::kHeaderPad * 2 + titleRowHeight(c, narrow) + kSubGap
            + QFontMetricsF(pxFont(12, 400)).height();
        if (c.capacity)
            h += kCapacityGap + kCapacityRow;
        return h;
    }

    QRectF columnRect(int i) const
    {
        return {m_grid->columnLeft(i), 0, m_grid->m_columnWidth, qreal(height())};
    }
    int columnAt(const QPointF &pos) const
    {
        const auto &columns = m_grid->m_inputs.columns;
        // QRectF::contains includes the edges, so on a shared border the left column wins; -1
        // stands for a point in no column, such as the gutter.
        for (int i = 0; i < columns.size(); ++i)
            if (columnRect(i).contains(pos))
                return i;
        return -1;
    }
    QRectF capacityRect(int i) const
    {
        const QRectF r = columnRect(i);
        // Measured up from the bottom of the header, so the capacity bars line up across columns
        // even when their title rows differ in height.
        return {r.left(), r.bottom() - BookingCalendarGrid::kHeaderPad - kCapacityRow, r.width(), kCapacityRow};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        p.setClipRect(event->rect());
        p.fillRect(rect(), theme.scheme.surface);
        const auto &columns = m_grid->m_inputs.columns;
        for (int i = 0; i < columns.size(); ++i) {
            const QRectF r = columnRect(i);
            if (r.intersects(QRectF(event->rect())))
                paintColumn(p, i, r, theme);
        }
        // Drawn after the columns so that their tints cannot cover the bottom line.
        p.fillRect(QRectF(0, height() - 1, width(), 1), theme.tokens.border);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const int i = columnAt(help->pos());
            QString tip;
            if (i >= 0) {
                const CalendarColumn &c = m_grid->m_inputs.columns[i];
                // Over the capacity bar its own text comes first; without one, the column's
                // tooltip serves there too.
                if (c.capacity && c.capacityTooltip && capacityRect(i).contains(help->pos()))
                    tip = *c.capacityTooltip;
                else if (c.tooltip)
                    tip = *c.tooltip;
            }
            if (tip.isEmpty()) {
                // Hides a tip left from another column. Ignoring the event lets Qt offer it to the
                // parent widget.
                QToolTip::hideText();
                event->ignore();
            } else {
                // The column's rectangle tells Qt where the tip belongs: it goes away once the
                // mouse leaves that area.
                QToolTip::showText(help->globalPos(), plainToolTip(tip), this, columnRect(i).toAlignedRect());
            }
            return true;
        }
        return QWidget::event(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int i = columnAt(event->position());
        // Moves inside one column change nothing, so cursor and repaint are dealt with only when
        // the column changes. The hand appears only over a column that has a tap action.
        if (i != m_hover) {
            m_hover = i;
            const bool tappable = i >= 0 && bool(m_grid->m_inputs.columns[i].onHeaderTap);
            if (tappable)
                setCursor(Qt::PointingHandCursor);
            else
                unsetCursor();
            update();
        }
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = -1;
        unsetCursor();
        update();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton ? columnAt(event->position()) : -1;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Cleared before any of the tests, so a release that does not count still removes the
        // pressed look. A tap needs the left button and a press and release on the same column.
        const int pressed = std::exchange(m_pressed, -1);
        update();
        if (event->button() != Qt::LeftButton || pressed < 0 || columnAt(event->position()) != pressed)
            return;
        // A copy: the action may hand the grid new columns.
        const std::function<void()> tap = m_grid->m_inputs.columns[pressed].onHeaderTap;
        if (tap)
            tap();
    }

private:
    void paintColumn(QPainter &p, int i, const QRectF &r, const AppTheme &theme) const
    {
        const CalendarColumn &c = m_grid->m_inputs.columns[i];
        const QDateTime &now = m_grid->m_now;
        const bool today = isTodayHeader(c, now);
        const bool past = isPast(c, now);
        const bool closed = c.closedLabel.has_value();
        const bool narrow = m_grid->isNarrow();
        const ColorScheme &s = theme.scheme;
        const AppTokens &t = theme.tokens;

        if (today)
            p.fillRect(r, withAlpha(s.primary, 0.06));
        // Pressed wins over hovered, and a column without a tap action shows neither.
        if (c.onHeaderTap && (m_pressed == i || m_hover == i))
            p.fillRect(r, m_pressed == i ? theme.highlightColor() : theme.hoverColor());
        p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), t.border);

        const qreal inner = r.width() - 12;
        qreal y = r.top() + BookingCalendarGrid::kHeaderPad;
        const qreal rowH = titleRowHeight(c, narrow);
        p.setRenderHint(QPainter::Antialiasing);
        // Today outranks past in both colours. A closed day fades its number but not its title,
        // unless it is past as well.
        const QColor titleColor = today ? s.primary : past ? t.textFaint : s.onSurfaceVariant;
        const QColor numberColor = today ? s.onPrimary : (closed || past) ? t.textFaint : s.onSurface;

        if (!c.dayNumber) {
            // Day view: the avatar (a child widget placed by the grid), then the title.
            const QFont f = pxFont(14, 600);
            const QFontMetricsF fm(f);
            const qreal room = std::max<qreal>(0, inner - kAvatar - 8);
            const QString title = fm.elidedText(c.title, Qt::ElideRight, room);
            // Avatar, gap of 8 and title are centred as one group. With a 200 px column and a 60
            // px title the group is 94 wide, starts at 53 and puts the text at 87. relayout places
            // the avatar by the same sums, so the two must change together.
            const qreal w = kAvatar + 8 + fm.horizontalAdvance(title);
            const qreal x = r.left() + (r.width() - w) / 2 + kAvatar + 8;
            p.setFont(f);
            p.setPen(s.onSurface);
            p.drawText(QRectF(x, y, room, rowH), Qt::AlignLeft | Qt::AlignVCenter, title);
        } else if (!narrow) {
            const QFont tf = pxFont(13, today ? 700 : 500);
            const QFont nf = pxFont(19, 700);
            const QFontMetricsF tfm(tf);
            // The pill is 32 px wide and grows only when the number plus 12 px needs more. The
            // title is elided into what remains, so the number keeps its full width.
            const qreal pillW = std::max(kPill, QFontMetricsF(nf).horizontalAdvance(*c.dayNumber) + 12);
            const qreal room = std::max<qreal>(0, inner - pillW - 6);
            const QString title = tfm.elidedText(c.title, Qt::ElideRight, room);
            const qreal w = tfm.horizontalAdvance(title) + 6 + pillW;
            qreal x = r.left() + (r.width() - w) / 2;
            p.setFont(tf);
            p.setPen(titleColor);
            p.drawText(QRectF(x, y, room, rowH), Qt::AlignLeft | Qt::AlignVCenter, title);
            x += tfm.horizontalAdvance(title) + 6;
            const QRectF pill(x, y, pillW, kPill);
            if (today) {
                p.setPen(Qt::NoPen);
                p.setBrush(s.primary);
                p.drawRoundedRect(pill, kPill / 2, kPill / 2);
            }
            p.setFont(nf);
            p.setPen(numberColor);
            p.drawText(pill, Qt::AlignCenter, *c.dayNumber);
        } else {
            const QFont tf = pxFont(12, today ? 700 : 400);
            const QFontMetricsF tfm(tf);
            p.setFont(tf);
            p.setPen(titleColor);
            p.drawText(QRectF(r.left() + 2, y, r.width() - 4, tfm.height()), Qt::AlignHCenter | Qt::AlignTop,
                       tfm.elidedText(c.title, Qt::ElideRight, r.width() - 4));
            const QRectF circle(r.center().x() - kCircle / 2, y + tfm.height() + 2, kCircle, kCircle);
            if (today) {
                p.setPen(Qt::NoPen);
                p.setBrush(s.primary);
                p.drawEllipse(circle);
            }
            p.setFont(pxFont(16, 700));
            p.setPen(numberColor);
            p.drawText(circle, Qt::AlignCenter, *c.dayNumber);
        }
        // Moves on by the height that heightOf counted, not by what was drawn, to keep the line
        // below inside the measured header.
        y += rowH + kSubGap;

        // The count or closed line; a blank keeps every header the same height.
        const QFont lf = pxFont(12, closed ? 600 : 400);
        const QFontMetricsF lfm(lf);
        const QString line = closed ? *c.closedLabel : c.countLabel.value_or(u" "_s);
        p.setFont(lf);
        p.setPen(closed ? s.error : t.textFaint);
        p.drawText(QRectF(r.left() + 6, y, inner, lfm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   lfm.elidedText(line, Qt::ElideRight, inner));

        if (c.capacity) {
            const CalendarCapacity cap = *c.capacity;
            const QRectF row = capacityRect(i).adjusted(kCapacityPad, 0, -kCapacityPad, 0);
            // Full is tested before warning, so a column that is both shows the error colour.
            const QColor color = cap.full() ? s.error : cap.warning() ? t.warning : s.primary;
            const QFont cf = pxFont(12, 700);
            const QString text = QString::number(cap.peak) + u'/' + QString::number(cap.capacity);
            const qreal textW = QFontMetricsF(cf).horizontalAdvance(text);
            // The figures keep their width and the bar takes the rest: an 80 px row with 24 px of
            // text leaves 80 - 24 - 8 = 48 px of track, of which a fill of 0.5 colours 24. A row
            // too short for both gets a track of 0.
            const qreal barW = std::max<qreal>(0, row.width() - textW - 8);
            const QRectF track(row.left(), row.center().y() - 2.5, barW, 5);
            p.setPen(Qt::NoPen);
            p.setBrush(t.subtleFill);
            p.drawRoundedRect(track, 2.5, 2.5);
            // At zero nothing is drawn over the track.
            if (cap.fill() > 0) {
                p.setBrush(color);
                p.drawRoundedRect(QRectF(track.left(), track.top(), barW * cap.fill(), 5), 2.5, 2.5);
            }
            p.setFont(cf);
            p.setPen(cap.full() ? s.error : s.onSurfaceVariant);
            p.drawText(QRectF(track.right() + 8, row.top(), textW + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       text);
        }
    }

    BookingCalendarGrid *m_grid;
    // Index of the column under the mouse, -1 for none; m_pressed follows the same rule for the
    // column where the left button went down.
    int m_hover = -1;
    int m_pressed = -1;
};

// ---- Scrolled body

class CalendarGridBody final : public QWidget {
public:
    // Unlike the header, this widget keeps no hover or press state: both live in the grid, where
    // setInputs can drop them along with the columns they point into.
    explicit CalendarGridBody(BookingCalendarGrid *grid) : QWidget(nullptr), m_grid(grid)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(std::optional<BookingCalendarGrid::DrawnBlock> block);
    void paintColumn(QPainter &p, int i, const QRectF &exposed, const AppTheme &theme) const;
    void paintGutter(QPainter &p, const QRectF &exposed, const AppTheme &theme) const;

    BookingCalendarGrid *m_grid;
};

namespace {

bool sameBlock(const std::optional<BookingCalendarGrid::DrawnBlock> &a,
               const std::optional<BookingCalendarGrid::DrawnBlock> &b)
{
    // Two empty values count as the same. Blocks are compared by column and index and not by
    // rectangle, so a block remains the same one after a resize has moved it.
    if (!a || !b)
        return !a && !b;
    return a->column == b->column && a->index == b->index;
}

} // namespace

void CalendarGridBody::paintEvent(QPaintEvent *event)
{
    const AppTheme &theme = currentTheme();
    const QRectF exposed(event->rect());
    QPainter p(this);
    p.setClipRect(event->rect());
    p.fillRect(event->rect(), theme.scheme.surface);

    const auto &columns = m_grid->m_inputs.columns;
    // Asking for the left edge one past the last column gives the right end of the columns, so the
    // hour lines stop there.
    const qreal areaRight = m_grid->columnLeft(int(columns.size()));
    m_grid->m_gridPainter.paint(p, QRectF(calendar::kGutter, 0, areaRight - calendar::kGutter, height()), exposed);
    for (int i = 0; i < columns.size(); ++i) {
        const qreal left = m_grid->columnLeft(i);
        if (left <= exposed.right() && left + m_grid->m_columnWidth >= exposed.left())
            paintColumn(p, i, exposed, theme);
    }

    // Bookings, each only when it meets the exposed rectangle (with room for its shadow).
    for (const auto &block : m_grid->m_blocks) {
        if (!block.rect.adjusted(-8, -8, 8, 8).intersects(exposed))
            continue;
        const Booking &b = m_grid->bookingOf(block);
        // The width is passed here because it decides between the compact and the normal look; the
        // tooltip code can leave it out, as the summary does not depend on it.
        BookingBlock(b, block.rect.height(), block.rect.width()).paint(p, block.rect, sameBlock(block, m_grid->m_hovered), theme);
    }

    // The now line over the columns that are today.
    if (const auto nowMinute = m_grid->nowMinuteShown()) {
        const qreal y = m_grid->m_scale.y(*nowMinute);
        const QColor red = theme.scheme.error;
        p.setRenderHint(QPainter::Antialiasing);
        // Each column dated today gets its own dot and line, so several resources shown for one
        // day all carry the marker.
        for (int i = 0; i < columns.size(); ++i) {
            if (!sameDay(columns[i].date, m_grid->m_now))
                continue;
            const qreal left = m_grid->columnLeft(i);
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            // The 8 px dot is centred on the column's left edge and the 2 px line starts where the
            // dot ends, stopping at the column's right edge.
            p.drawEllipse(QRectF(left - 4, y - 4, 8, 8));
            p.fillRect(QRectF(left + 4, y - 1, m_grid->m_columnWidth - 4, 2), red);
        }
    }
    // Comes last because its background has to cover what reaches left into the gutter, such as
    // half of the now dot or a block's shadow.
    paintGutter(p, exposed, theme);
}

void CalendarGridBody::paintColumn(QPainter &p, int i, const QRectF &exposed, const AppTheme &theme) const
{
    const CalendarColumn &c = m_grid->m_inputs.columns[i];
    const CalendarScale &scale = m_grid->m_scale;
    const ColorScheme &s = theme.scheme;
    const AppTokens &t = theme.tokens;
    const QRectF col(m_grid->columnLeft(i), 0, m_grid->m_columnWidth, height());

    if (sameDay(c.date, m_grid->m_now))
        p.fillRect(col, withAlpha(s.primary, theme.isDark() ? 0.06 : 0.035));
    const QColor faint = withAlphaFactor(t.borderStrong, 0.12);
    // A closed column is hatched over its full height, and its opening hours and single closures
    // are not drawn.
    if (c.closedLabel) {
        BookingHatchPainter{t.borderStrong, faint}.paint(p, col);
    } else {
        const BookingHatchPainter shade{withAlphaFactor(t.borderStrong, 0.55), faint};
        for (const TimeRange &r : shadedStretches(c.openRanges, scale.startMinute, scale.endMinute)) {
            const QRectF band(col.left(), scale.y(r.start), col.width(), scale.y(r.end) - scale.y(r.start));
            if (band.intersects(exposed))
                shade.paint(p, band);
        }
        const BookingHatchPainter closedHatch{withAlphaFactor(s.error, 0.35), withAlpha(s.error, 0.05)};
        for (const CalendarBlock &b : c.blocks) {
            // Gives the part of the closure inside the shown hours; a closure without one is
            // skipped.
            const auto span = visibleSpan(b, scale.startMinute, scale.endMinute);
            if (!span)
                continue;
            const QRectF band(col.left(), scale.y(span->start), col.width(), scale.y(span->end) - scale.y(span->start));
            if (!band.intersects(exposed))
                continue;
            closedHatch.paint(p, band);
            p.fillRect(QRectF(band.left(), band.top(), band.width(), 1), withAlphaFactor(s.error, 0.6));
            p.fillRect(QRectF(band.left(), band.bottom() - 1, band.width(), 1), withAlphaFactor(s.error, 0.6));
            p.save();
            // Keeps icon and label inside the band: the icon ends 4 + 14 = 18 px down, so a 10 px
            // closure would otherwise spill into the time after it.
            p.setClipRect(band, Qt::IntersectClip);
            const QRectF icon(band.left() + 6, band.top() + 4, 14, 14);
            paintLineIcon(p, Icon::block, icon, s.error);
            const QFont f = pxFont(12, 600);
            const QFontMetricsF fm(f);
            // Left margin, icon, gap and right margin take 28 px, so a 100 px column leaves 72 for
            // the label.
            const qreal room = std::max<qreal>(0, band.width() - 6 - 14 - 4 - 4);
            p.setFont(f);
            p.setPen(s.error);
            p.drawText(QRectF(icon.right() + 4, band.top() + 2, room, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(b.label, Qt::ElideRight, room));
            p.restore();
        }
    }
    // Follows the tint and hatching so that the column's left border stays visible over them.
    p.fillRect(QRectF(col.left(), col.top(), 1, col.height()), t.border);

    // The closed badge of a closed day without bookings.
    if (c.closedLabel && c.bookings.isEmpty()) {
        // Only the part before the first "・" goes on the badge; a label without that mark is used
        // whole.
        const QString text = c.closedLabel->section(u"・"_s, 0, 0);
        const QFont f = pxFont(12, 600);
        const QFontMetricsF fm(f);
        const qreal maxW = std::max<qreal>(0, col.width() - 12);
        // A 24 px text makes the pill 8 + 14 + 4 + 24 + 10 = 60 wide. The room for text below is
        // 60 - 34 = 26, and those 2 spare pixels keep rounding from eliding a text that fits. A
        // narrow column caps the width, and then the text is elided.
        const qreal w = std::min(maxW, 8 + 14 + 4 + fm.horizontalAdvance(text) + 10);
        const QRectF pill(col.center().x() - w / 2, 26, w, 24);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.errorContainer);
        p.drawRoundedRect(pill, 12, 12);
        p.setClipRect(pill, Qt::IntersectClip);
        paintLineIcon(p, Icon::eventBusy, QRectF(pill.left() + 8, pill.top() + 5, 14, 14), s.onErrorContainer);
        const qreal room = std::max<qreal>(0, pill.width() - 8 - 14 - 4 - 8);
        p.setFont(f);
        p.setPen(s.onErrorContainer);
        p.drawText(QRectF(pill.left() + 26, pill.top(), room, pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(text, Qt::ElideRight, room));
        p.restore();
    }
}

void CalendarGridBody::paintGutter(QPainter &p, const QRectF &exposed, const AppTheme &theme) const
{
    // Nothing to do when the repainted area lies wholly to the right of the gutter.
    if (exposed.left() > calendar::kGutter)
        return;
    const CalendarScale &scale = m_grid->m_scale;
    const QFont f = pxFont(12, 400);
    const QFontMetricsF fm(f);
    p.save();
    p.fillRect(QRectF(0, exposed.top(), calendar::kGutter, exposed.height()), theme.scheme.surface);
    p.setFont(f);
    p.setPen(theme.tokens.textFaint);
    for (int i = 0; i <= scale.hours(); ++i) {
        const qreal lineY = scale.y(scale.startMinute + 60 * i);
        if (lineY + fm.height() < exposed.top() || lineY - fm.height() > exposed.bottom())
            continue;
        // Leaves out an hour label that the now pill would run into.
        if (m_grid->hourLabelHidden(i))
            continue;
        p.drawText(QRectF(0, lineY - 8, calendar::kGutter - 10, fm.height()), Qt::AlignRight | Qt::AlignTop,
                   hm(scale.startMinute + 60 * i));
    }
    if (const auto nowMinute = m_grid->nowMinuteShown()) {
        const QFont bf = pxFont(12, 700);
        const QFontMetricsF bfm(bf);
        const QString text = hm(*nowMinute);
        const qreal w = bfm.horizontalAdvance(text) + 12;
        // The pill ends 4 px short of the gutter's right edge and grows to the left with its text;
        // its 20 px height is centred on the now line.
        const QRectF pill(calendar::kGutter - 4 - w, scale.y(*nowMinute) - 10, w, 20);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme.error);
        p.drawRoundedRect(pill, 10, 10);
        p.setFont(bf);
        p.setPen(theme.scheme.onError);
        p.drawText(pill, Qt::AlignCenter, text);
    }
    p.restore();
}

bool CalendarGridBody::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Bookings are tried before closures, so a booking lying over a closed stretch shows its
        // own summary. That summary is already HTML, while the closure text has to go through
        // plainToolTip.
        if (const auto block = m_grid->blockAt(help->pos())) {
            const BookingBlock view(m_grid->bookingOf(*block), block->rect.height());
            QToolTip::showText(help->globalPos(), view.summaryHtml(), this, block->rect.toAlignedRect());
        } else if (const QString tip = m_grid->closureTooltipAt(help->pos()); !tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), plainToolTip(tip), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void CalendarGridBody::setHovered(std::optional<BookingCalendarGrid::DrawnBlock> block)
{
    // Returning early leaves the running timer alone, so the summary is due 450 ms after the mouse
    // enters a block, even if it keeps moving inside it.
    if (sameBlock(block, m_grid->m_hovered))
        return;
    // Only the old and the new block are repainted, each with 1 px around it for rounding, and not
    // the whole body.
    if (m_grid->m_hovered)
        update(m_grid->m_hovered->rect.toAlignedRect().adjusted(-1, -1, 1, 1));
    m_grid->m_hovered = block;
    // Stopped on each change, so a summary due for the block just left does not appear; it starts
    // again only when there is a new block.
    m_grid->m_hoverTimer->stop();
    if (block) {
        update(block->rect.toAlignedRect().adjusted(-1, -1, 1, 1));
        setCursor(Qt::PointingHandCursor);
        m_grid->m_hoverTimer->start();
    } else {
        unsetCursor();
    }
}

void CalendarGridBody::mouseMoveEvent(QMouseEvent *event) { setHovered(m_grid->blockAt(event->position())); }

void CalendarGridBody::leaveEvent(QEvent *) { setHovered(std::nullopt); }

void CalendarGridBody::mousePressEvent(QMouseEvent *event)
{
    // A press with another button or beside the blocks stores nothing, so the release after it
    // opens nothing.
    m_grid->m_pressed = event->button() == Qt::LeftButton ? m_grid->blockAt(event->position()) : std::nullopt;
}

void CalendarGridBody::mouseReleaseEvent(QMouseEvent *event)
{
    const auto pressed = std::exchange(m_grid->m_pressed, std::nullopt);
    // Releasing over another block, or none, cancels the click. blockAt is asked again here
    // because the body may have scrolled since the press.
    if (event->button() != Qt::LeftButton || !pressed || !sameBlock(pressed, m_grid->blockAt(event->position())))
        return;
    // Copies: the action may hand the grid new columns.
    const Booking booking = m_grid->bookingOf(*pressed);
    const auto onOpen = m_grid->m_inputs.onOpen;
    if (onOpen)
        onOpen(booking);
}

// ---- The grid

BookingCalendarGrid::BookingCalendarGrid(const Clock &clock, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_now(taipeiNow(clock))
{
    // The scroll areas are nested: the outer one moves header and body sideways together, the
    // inner one moves only the body up and down, so the header stays in view. Neither resizes its
    // content; relayout sets all sizes itself.
    m_hScroll = new QScrollArea(this);
    m_hScroll->setFrameShape(QFrame::NoFrame);
    m_hScroll->setWidgetResizable(false);
    m_hScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_inner = new QWidget;
    m_header = new CalendarGridHeader(this);
    m_header->setParent(m_inner);
    m_vScroll = new QScrollArea(m_inner);
    m_vScroll->setFrameShape(QFrame::NoFrame);
    m_vScroll->setWidgetResizable(false);
    m_vScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header and body call back into the grid when they paint, and setWidget hands the body to the
    // inner scroll area, which then owns it.
    m_body = new CalendarGridBody(this);
    m_vScroll->setWidget(m_body);
    m_hScroll->setWidget(m_inner);

    m_nowTimer = new QTimer(this);
    m_nowTimer->setInterval(calendar::kNowRefreshMs);
    connect(m_nowTimer, &QTimer::timeout, this, &BookingCalendarGrid::refreshNow);
    m_nowTimer->start();
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(BookingBlock::kHoverDelayMs);
    connect(m_hoverTimer, &QTimer::timeout, this, &BookingCalendarGrid::showHoverSummary);
    // Comes last because relayout uses both scroll areas, the header and the body.
    relayout();
}

BookingCalendarGrid::~BookingCalendarGrid() = default;

void BookingCalendarGrid::setInputs(CalendarGridInputs inputs)
{
    m_inputs = std::move(inputs);
    // Hovered and pressed blocks are indexes into the old columns and would point at another
    // booking, or past the end, in the new ones. The timer stops for the same reason.
    m_hovered.reset();
    m_pressed.reset();
    m_hoverTimer->stop();
    // The avatars must exist before relayout, which positions them by column index. The two
    // updates at the end are needed since new texts can arrive with unchanged geometry.
    rebuildHeaderWidgets();
    relayout();
    m_header->update();
    m_body->update();
}

void BookingCalendarGrid::refreshNow()
{
    // Only the stored time changes, and block rectangles do not depend on it, so repainting is
    // enough and no layout follows.
    m_now = taipeiNow(m_clock);
    m_header->update();
    m_body->update();
}

QScrollBar *BookingCalendarGrid::verticalScrollBar() const { return m_vScroll->verticalScrollBar(); }
QScrollBar *BookingCalendarGrid::horizontalScrollBar() const { return m_hScroll->horizontalScrollBar(); }

std::optional<int> BookingCalendarGrid::nowMinuteShown() const
{
    const int minute = minuteOfDay(m_now);
    // Both ends are included: with hours from 540 to 1260, minute 1260 still shows the marker and
    // 1261 does not. It also needs at least one column dated today.
    if (minute < m_inputs.startMinute || minute > m_inputs.endMinute)
        return std::nullopt;
    for (const CalendarColumn &c : m_inputs.columns)
        if (sameDay(c.date, m_now))
            return minute;
    return std::nullopt;
}

bool BookingCalendarGrid::nowMarkerVisible() const { return nowMinuteShown().has_value(); }

bool BookingCalendarGrid::hourLabelHidden(int i) const
{
    const auto nowMinute = nowMinuteShown();
    if (!nowMinute)
        return false;
    // The distance is measured in pixels and not minutes, so the zoom decides how many minutes
    // around the hour hide its label.
    return std::abs(m_scale.y(m_scale.startMinute + 60 * i) - m_scale.y(*nowMinute)) <= calendar::kLabelHideDistance;
}

void BookingCalendarGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void BookingCalendarGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

void BookingCalendarGrid::rebuildHeaderWidgets()
{
    // The list holds one entry per column, null for columns with a day number, so relayout can use
    // the same index for both. Deleting a null entry does nothing.
    qDeleteAll(m_headerAvatars);
    m_headerAvatars.clear();
    for (const CalendarColumn &c : std::as_const(m_inputs.columns)) {
        QWidget *avatar = nullptr;
        if (!c.dayNumber) {
            if (c.color) {
                avatar = new ResourceAvatar(c.title, *c.color, int(kAvatar), std::nullopt, m_header);
            } else {
                auto *chip = new IconChip(lineIcon(Icon::eventNote), int(kAvatar), m_header);
                chip->setGroupKey(u"bookings"_s);
                avatar = chip;
            }
            // Lets the mouse through to the header, so hovering and tapping also work on top of
            // the avatar.
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            avatar->show();
        }
        m_headerAvatars.append(avatar);
    }
}

// Works from the outside in, and the order matters: the horizontal bar limits the height, the
// header takes its part, the rest fixes the hour scale, the scale decides on the vertical bar, and
// only then is the column width known. Header, body and hit tests all rely on the fields set here.
void BookingCalendarGrid::relayout()
{
    const int n = int(m_inputs.columns.size());
    m_widths = CalendarWidths::fit(n, m_inputs.minColumnWidth, width());
    m_hScroll->setGeometry(rect());
    m_hScroll->setHorizontalScrollBarPolicy(m_widths.scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Bar sizes come from the size hint, since a bar that was only just switched on has no settled
    // geometry yet.
    const int hBar = m_widths.scrolls ? m_hScroll->horizontalScrollBar()->sizeHint().height() : 0;
    const int innerW = int(std::ceil(m_widths.width));
    const int innerH = std::max(0, height() - hBar);
    m_inner->resize(innerW, innerH);

    m_headerHeight = 0;
    for (const CalendarColumn &c : std::as_const(m_inputs.columns))
        m_headerHeight = std::max(m_headerHeight, CalendarGridHeader::heightOf(c, m_widths.narrow));
    if (n == 0)
        m_headerHeight = CalendarGridHeader::heightOf(CalendarColumn{}, false);
    const int headerH = int(std::ceil(m_headerHeight));
    m_header->setGeometry(0, 0, innerW, headerH);
    const int bodyViewH = std::max(0, innerH - headerH);
    m_vScroll->setGeometry(0, headerH, innerW, bodyViewH);

    m_scale = CalendarScale::fit(m_inputs.startMinute, m_inputs.endMinute, m_inputs.hourHeight, bodyViewH);
    // Half a pixel of tolerance: a body of 600.3 px in a 600 px view gets no scroll bar, one of
    // 601 px does.
    const bool vBarOn = m_scale.bodyHeight() > bodyViewH + 0.5;
    m_vScroll->setVerticalScrollBarPolicy(vBarOn ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int vBar = vBarOn ? m_vScroll->verticalScrollBar()->sizeHint().width() : 0;
    const int bodyW = std::max(0, innerW - vBar);
    // Shares out what remains after the vertical bar and the gutter. Without columns the width is
    // 0, which avoids dividing by zero.
    m_columnWidth = n > 0 ? std::max<qreal>(0, bodyW - calendar::kGutter) / n : 0;
    m_body->resize(bodyW, int(std::ceil(m_scale.bodyHeight())));

    const CalendarGridPainter painter{m_scale.hours(), m_scale.hourPx, calendar::kTopInset, currentTokens().border,
                                      withAlphaFactor(currentTokens().border, 0.55)};
    // Compared with the painter of the last layout, so an unchanged grid causes no extra repaint;
    // the new one is stored only after the comparison.
    if (painter.needsRepaint(m_gridPainter))
        m_body->update();
    m_gridPainter = painter;

    for (int i = 0; i < m_headerAvatars.size(); ++i) {
        QWidget *avatar = m_headerAvatars[i];
        if (!avatar)
            continue;
        const CalendarColumn &c = m_inputs.columns[i];
        const QFontMetricsF fm(pxFont(14, 600));
        // The same room, elision and centring as in the header's paintColumn for columns without a
        // day number; if they differ, the avatar drifts away from its title.
        const qreal room = std::max<qreal>(0, m_columnWidth - 12 - kAvatar - 8);
        const qreal w = kAvatar + 8 + fm.horizontalAdvance(fm.elidedText(c.title, Qt::ElideRight, room));
        avatar->move(int(std::lround(columnLeft(i) + (m_columnWidth - w) / 2)), int(kHeaderPad));
    }
    placeBlocks();

    // Scroll once per new key, after this layout has taken effect.
    if (bodyViewH > 0 && m_lastScrollKey != m_inputs.scrollKey) {
        // A view without height does not use up the key, so the first layout with room still
        // scrolls. Later layouts with the same key leave the user's scroll position alone.
        m_lastScrollKey = m_inputs.scrollKey;
        QTimer::singleShot(0, this, &BookingCalendarGrid::autoScroll);
    }
}

void BookingCalendarGrid::placeBlocks()
{
    // Rebuilds the cached rectangles that painting, hover, clicks and tooltips share. The column
    // index and the booking's index are stored with each one, so bookingOf can find the booking
    // again.
    m_blocks.clear();
    for (int i = 0; i < m_inputs.columns.size(); ++i) {
        const CalendarColumn &c = m_inputs.columns[i];
        const qreal left = columnLeft(i);
        for (const PlacedBooking &placed : layoutLanes(c.bookings)) {
            const QRectF r = placeBooking(c.bookings[placed.index], placed, m_columnWidth, m_scale);
            // placeBooking works within a single column; adding the column's left edge turns its
            // result into body coordinates.
            m_blocks.append({i, placed.index, r.translated(left, 0)});
        }
    }
}

void BookingCalendarGrid::autoScroll()
{
    QScrollBar *bar = m_vScroll ? m_vScroll->verticalScrollBar() : nullptr;
    if (!bar)
        return;
    const auto target = autoScrollTarget(m_inputs.columns, nowMinuteShown());
    if (!target)
        return;
    // Taking off the inset leaves that much space above the target minute instead of putting it
    // right at the edge. The clamp keeps targets near the end of the day within the bar's range.
    const qreal offset = m_scale.y(*target) - calendar::kTopInset;
    bar->setValue(std::clamp(int(std::lround(offset)), 0, bar->maximum()));
}

std::optional<BookingCalendarGrid::DrawnBlock> BookingCalendarGrid::blockAt(const QPointF &bodyPos) const
{
    // Searches backwards because blocks are painted forwards: where two overlap, the one drawn on
    // top is found.
    for (auto it = m_blocks.crbegin(); it != m_blocks.crend(); ++it)
        if (it->rect.contains(bodyPos))
            return *it;
    return std::nullopt;
}

QString BookingCalendarGrid::closureTooltipAt(const QPointF &bodyPos) const
{
    for (int i = 0; i < m_inputs.columns.size(); ++i) {
        const CalendarColumn &c = m_inputs.columns[i];
        const qreal left = columnLeft(i);
        // The right and bottom edges do not count, so a point on a shared border belongs to the
        // column on its right. Closed columns are passed over because their single closures are
        // not drawn either.
        if (c.closedLabel || bodyPos.x() < left || bodyPos.x() >= left + m_columnWidth)
            continue;
        for (const CalendarBlock &b : c.blocks) {
            const auto span = visibleSpan(b, m_scale.startMinute, m_scale.endMinute);
            if (span && bodyPos.y() >= m_scale.y(span->start) && bodyPos.y() < m_scale.y(span->end))
                return b.tooltip();
        }
    }
    return {};
}

const Booking &BookingCalendarGrid::bookingOf(const DrawnBlock &block) const
{
    // The indexes are not checked, so the block must come from the current inputs. The reference
    // points into them and ends with the next setInputs; copy the booking before calling out.
    return m_inputs.columns[block.column].bookings[block.index];
}

void BookingCalendarGrid::showHoverSummary()
{
    // The timer can fire after the body has been hidden, and then no summary should pop up.
    if (!m_hovered || !m_body->isVisible())
        return;
    const BookingBlock view(bookingOf(*m_hovered), m_hovered->rect.height());
    // A timer brings no mouse event, so the position is read from the cursor itself. The block's
    // rectangle lets Qt close the tip when the mouse leaves the block.
    QToolTip::showText(QCursor::pos(), view.summaryHtml(), m_body, m_hovered->rect.toAlignedRect());
}

} // namespace tovalia

#include "moc_booking_calendar_grid.cpp"
