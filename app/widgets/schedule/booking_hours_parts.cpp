/*
 * Draws a live example of how an opening and a closing offset narrow the bookable part of one time
 * range. OffsetTimeline is the framed box: its constructor builds the labels, the bar and the
 * verdict row, then calls setExample, which pushes one example into each of them. The bar keeps
 * its own copy of the example and turns minutes into pixels while painting, so its geometry
 * follows the current width. The verdict icon holds just a danger flag. Colours are read from the
 * current theme at paint time or through colour functions.
 */
#include "widgets/schedule/booking_hours_parts.h"

#include "models/booking/taipei_time.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_calendar_grid.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr qreal kBoxRadius = 10;
constexpr qreal kBarRadius = 6;
constexpr int kBarHeight = 22;
// The green bar is inset by this much at top and bottom: with a bar height of 22 it is 22 - 2 * 5
// = 12 high.
constexpr qreal kStartsInset = 5;
// Keeps the green bar visible when the first and the last start are the same minute and its
// computed width would be 0.
constexpr qreal kMinStartsWidth = 3;

QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A rectangle rounded only on its left or its right corners.
QPainterPath sideRounded(const QRectF &rect, qreal radius, bool left)
{
    // The radius is capped at half of either side, so a narrow block still gets a valid shape: a
    // block 8 wide and 22 high with radius 6 is drawn with radius 4.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    // Laying a plain rectangle over the half opposite the rounded side fills in that half's two
    // round corners; the union is then one outline with two round and two square corners.
    QPainterPath square;
    if (left)
        square.addRect(QRectF(rect.center().x(), rect.top(), rect.width() / 2, rect.height()));
    else
        square.addRect(QRectF(rect.left(), rect.top(), rect.width() / 2, rect.height()));
    return path.united(square).simplified();
}

} // namespace

// The bar of the example range.
class OffsetExampleBar : public QWidget {
public:
    explicit OffsetExampleBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(kBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Takes a copy, so the caller's example need not outlive the call, and schedules a repaint.
    void setExample(const OffsetExample &example)
    {
        m_example = example;
        update();
    }

    // Maps a minute to a horizontal position in the bar. For a range of 660 to 1200 in a bar 540
    // wide, minute 690 gives 30 / 540 * 540 = 30. Minutes outside the range land on the nearer
    // edge, and a span below 1 counts as 1, so an empty range does not divide by zero.
    qreal x(int minute) const
    {
        const TimeRange &r = m_example.range;
        const int span = std::max(r.end - r.start, 1);
        return std::clamp((minute - r.start) / qreal(span), qreal(0), qreal(1)) * width();
    }

    // The rectangle from the first to the last possible start, or a null one when the range is too
    // short. A last start before the first is raised to the first, so the width cannot go negative
    // before the minimum applies.
    QRectF startsRect() const
    {
        if (m_example.tooShort)
            return {};
        const qreal from = x(m_example.firstStart);
        const qreal to = x(std::max(m_example.firstStart, m_example.effectiveLastStart()));
        return {from, kStartsInset, std::max(to - from, kMinStartsWidth), height() - 2 * kStartsInset};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Shifted in by half a pixel so that the 1 pixel border lies fully inside the widget and
        // on whole pixels.
        const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(t.tokens.border, 1));
        p.setBrush(t.scheme.surface);
        p.drawPath(roundedPath(all, kBarRadius));

        const TimeRange &r = m_example.range;
        const BookingHatchPainter hatch{withAlphaFactor(t.tokens.warning, 0.45), withAlphaFactor(t.tokens.warning, 0.08),
                                        8};
        // The opening block runs from the left edge to the first start, but not past the end of
        // the range.
        if (m_example.openOffset > 0) {
            const QRectF block(0, 0, x(std::min(r.end, m_example.firstStart)), height());
            if (block.width() > 0) {
                // The clip is undone by restore; otherwise it would also cut off the closing block
                // and the green bar drawn later.
                p.save();
                p.setClipPath(sideRounded(block, kBarRadius, true));
                hatch.paint(p, block);
                p.restore();
            }
        }
        // The closing block covers the last closeOffset minutes. With a range of 660 to 1200, an
        // offset of 60 and a width of 540 it starts at minute 1140, x = 480, and is 60 wide. An
        // offset longer than the range hatches the whole bar.
        if (m_example.closeOffset > 0) {
            const qreal from = x(std::max(r.end - m_example.closeOffset, r.start));
            const QRectF block(from, 0, width() - from, height());
            if (block.width() > 0) {
                p.save();
                p.setClipPath(sideRounded(block, kBarRadius, false));
                hatch.paint(p, block);
                p.restore();
            }
        }
        // Painted last so that it lies over the hatching. A null rectangle counts as empty, which
        // leaves the bar without green when the range is too short.
        const QRectF starts = startsRect();
        if (!starts.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(toneSolid(t, StatusTone::success));
            p.drawRoundedRect(starts, starts.height() / 2, starts.height() / 2);
        }
    }

private:
    OffsetExample m_example;
};

// The check or the error circle before the verdict.
class OffsetVerdictIcon : public QWidget {
public:
    explicit OffsetVerdictIcon(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }

    void setDanger(bool danger)
    {
        m_danger = danger;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &t = currentTheme();
        paintLineIcon(p, m_danger ? Icon::error : Icon::checkCircle, QRectF(rect()),
                      toneSolid(t, m_danger ? StatusTone::danger : StatusTone::success));
    }

private:
    bool m_danger = false;
};

OffsetTimeline::OffsetTimeline(const OffsetExampleHours &hours, const OffsetExample &example, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);

    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(8);
    auto *caption = new KitText(tr("即時範例"), textStyle(TextRole::bodySmall), this);
    caption->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    headRow->addWidget(caption);
    m_head = new KitText(QString(), textStyle(TextRole::bodyMedium).withWeight(600), this);
    m_head->setMaxLines(1);
    headRow->addWidget(m_head, 1);
    column->addLayout(headRow);

    column->addSpacing(10);
    m_bar = new OffsetExampleBar(this);
    column->addWidget(m_bar);

    column->addSpacing(4);
    auto *ends = new QHBoxLayout;
    m_from = new KitText(QString(), textStyle(TextRole::bodySmall), this);
    m_to = new KitText(QString(), textStyle(TextRole::bodySmall), this);
    for (KitText *label : {m_from, m_to})
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    ends->addWidget(m_from);
    ends->addStretch(1);
    ends->addWidget(m_to);
    column->addLayout(ends);

    column->addSpacing(8);
    auto *verdictRow = new QHBoxLayout;
    verdictRow->setSpacing(6);
    m_icon = new OffsetVerdictIcon(this);
    verdictRow->addWidget(m_icon, 0, Qt::AlignTop);
    m_verdict = new KitText(QString(), textStyle(TextRole::bodyMedium).withLineHeight(1.5), this);
    m_verdict->setObjectName(u"offsetVerdict"_s);
    verdictRow->addWidget(m_verdict, 1);
    column->addLayout(verdictRow);

    // Has to come last: setExample writes to the labels, the bar and the icon created above.
    setExample(hours, example);
}

void OffsetTimeline::setExample(const OffsetExampleHours &hours, const OffsetExample &example)
{
    // Stored before the labels are filled, because headText reads m_hours and not the argument.
    m_hours = hours;
    m_example = example;
    m_head->setText(headText());
    m_bar->setExample(example);
    m_from->setText(hm(example.range.start));
    m_to->setText(hm(example.range.end));
    m_icon->setDanger(example.tooShort);
    m_verdict->setText(example.verdict());
    const bool danger = example.tooShort;
    // The flag is captured by value because the colour function is kept by the label and can run
    // after the example argument is gone.
    m_verdict->setColorFn([danger](const AppTheme &t) {
        return danger ? toneSolid(t, StatusTone::danger) : t.scheme.onSurface;
    });
}

QString OffsetTimeline::headText() const
{
    return m_hours.label + tr(" 營業 ") + m_hours.range.label();
}

QString OffsetTimeline::verdictText() const
{
    return m_verdict->text();
}

// Computed from the bar's present width, so the result changes after a resize even when the
// example stays the same.
QRectF OffsetTimeline::startsRect() const
{
    return m_bar->startsRect();
}

QWidget *OffsetTimeline::bar() const
{
    return m_bar;
}

void OffsetTimeline::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.tokens.border, 1));
    p.setBrush(t.tokens.subtleFill);
    p.drawPath(roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius));
}

} // namespace tovalia

#include "moc_booking_hours_parts.cpp"
