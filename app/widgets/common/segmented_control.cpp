/*
 * Builds a row of checkable buttons and keeps one of them checked. There is no button group:
 * setCurrentIndex() sets `m_current` and the checked state of every button together. User input, a
 * click or a key caught by the event filter, goes through choose(), which adds the `chosen` signal
 * when the index really changes. Painting is split: the control draws the outline and the
 * dividers, and the buttons, painted after it as its children, draw fill, icon and label inside
 * that outline.
 */
#include "widgets/common/segmented_control.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tovalia {

namespace {

constexpr int kHeight = 34;
constexpr int kCompactHeight = 28;
constexpr int kIcon = 16;
constexpr int kCompactIcon = 14;
constexpr int kPadding = 12;
constexpr int kCompactPadding = 10;

// Half the height makes each end a half circle: 17 for a height of 34, 14 for 28.
qreal radiusOf(int height) { return height / 2.0; }

// One segment: its label and icon, filled when chosen. The outer border is the control's.
class SegmentButton final : public QAbstractButton {
public:
    SegmentButton(const SegmentedControl::Segment &segment, bool first, bool last, QWidget *parent)
        : QAbstractButton(parent), m_icon(segment.icon), m_first(first), m_last(last)
    {
        setText(segment.label);
        setAccessibleName(segment.label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(appFont(TextRole::labelLarge));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Icon size, padding, height and font all feed the size hint, so the layout has to be told to
    // ask for it again.
    void setCompact(bool compact)
    {
        m_compact = compact;
        setFont(appFont(compact ? TextRole::labelMedium : TextRole::labelLarge));
        updateGeometry();
        update();
    }
    int iconSize() const { return m_compact ? kCompactIcon : kIcon; }

    QSize sizeHint() const override
    {
        const int text = QFontMetrics(font()).horizontalAdvance(this->text());
        // The 6 is the gap between icon and label, which paintEvent() counts the same way. A
        // regular segment with an icon and 40 pixels of text is 24 + 22 + 40 = 86 wide.
        const int icon = m_icon.isNull() ? 0 : iconSize() + 6;
        const int padding = m_compact ? kCompactPadding : kPadding;
        return {padding * 2 + icon + text, m_compact ? kCompactHeight : kHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        const ColorScheme &s = theme.scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inside the control's outline, which the control draws.
        const QRectF r = QRectF(rect()).adjusted(m_first ? 1 : 0, 1, m_last ? -1 : 0, -1);
        QPainterPath shape;
        // Winding fill makes the overlap of the rounded rectangle and the squared halves count as
        // inside; under the odd-even default, simplified() would cut it out.
        shape.setFillRule(Qt::WindingFill);
        const qreal radius = radiusOf(height()) - 1;
        shape.addRoundedRect(r, radius, radius);
        // Square off the joined sides.
        if (!m_first)
            shape.addRect(QRectF(r.left(), r.top(), r.width() / 2, r.height()));
        if (!m_last)
            shape.addRect(QRectF(r.center().x(), r.top(), r.width() / 2, r.height()));
        // One merged contour lets the focus ring below follow the outer edge without lines across
        // the inside.
        shape = shape.simplified();
        const bool enabled = isEnabled();
        if (isChecked())
            p.fillPath(shape, withAlphaFactor(s.secondaryContainer, enabled ? 1.0 : 0.5));
        else if (enabled && underMouse())
            p.fillPath(shape, theme.hoverColor());
        QColor ink = isChecked() ? s.onSecondaryContainer : s.onSurface;
        if (!enabled)
            ink = withAlpha(s.onSurface, 0.38);
        const QFontMetrics fm(font());
        const int textWidth = fm.horizontalAdvance(text());
        const int icon = iconSize();
        const int iconWidth = m_icon.isNull() ? 0 : icon + 6;
        qreal x = (width() - textWidth - iconWidth) / 2.0;
        if (!m_icon.isNull()) {
            paintIcon(p, m_icon, QRectF(x, (height() - icon) / 2.0, icon, icon), ink);
            x += iconWidth;
        }
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus()) {
            p.setPen(QPen(theme.tokens.focusRing, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
        }
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // The hover fill is chosen from underMouse() while painting, so entering and leaving each
        // need a repaint.
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QIcon m_icon;
    bool m_first;
    bool m_last;
    bool m_compact = false;
};

} // namespace

SegmentedControl::SegmentedControl(const QList<Segment> &segments, QWidget *parent) : QWidget(parent)
{
    Q_ASSERT(segments.size() >= 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < segments.size(); ++i) {
        auto *button = new SegmentButton(segments[i], i == 0, i == segments.size() - 1, this);
        button->setChecked(i == 0);
        // Listens to clicked, which setChecked() does not emit, so the checks made in
        // setCurrentIndex() do not come back as user choices.
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        button->installEventFilter(this);
        row->addWidget(button);
        m_buttons << button;
    }
}

void SegmentedControl::setSize(Size size)
{
    m_size = size;
    for (QAbstractButton *button : std::as_const(m_buttons))
        static_cast<SegmentButton *>(button)->setCompact(size == Size::compact);
    updateGeometry();
    update();
}

void SegmentedControl::setFullWidth(bool fullWidth)
{
    m_fullWidth = fullWidth;
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = static_cast<QHBoxLayout *>(layout());
    for (int i = 0; i < count(); ++i) {
        // Ignored takes the labels' widths out of the layout, and the equal stretch then shares
        // the room: 300 across three segments gives 100 each. With Preferred, a long label would
        // hold on to its own minimum width.
        m_buttons[i]->setSizePolicy(fullWidth ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->setStretch(i, fullWidth ? 1 : 0);
    }
    updateGeometry();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    m_current = index;
    for (int i = 0; i < count(); ++i)
        m_buttons[i]->setChecked(i == index);
    update();
}

void SegmentedControl::choose(int index)
{
    // Compared before setCurrentIndex() overwrites `m_current`. That call is needed even without a
    // change: a click on the chosen segment has just unchecked it, and this checks it again.
    const bool changed = index != m_current;
    setCurrentIndex(index);
    if (changed)
        Q_EMIT chosen(index);
}

bool SegmentedControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int index = m_buttons.indexOf(static_cast<QAbstractButton *>(watched));
        const int key = static_cast<QKeyEvent *>(event)->key();
        int step = 0;
        if (key == Qt::Key_Left || key == Qt::Key_Up)
            step = -1;
        else if (key == Qt::Key_Right || key == Qt::Key_Down)
            step = 1;
        if (index >= 0 && step != 0) {
            // Steps from the segment that has the focus, which need not be the chosen one: with 0
            // chosen and the focus on 2, Left chooses 1.
            const int next = index + step;
            if (next >= 0 && next < count()) {
                m_buttons[next]->setFocus(Qt::TabFocusReason);
                choose(next);
            }
            // Consumed at the ends too, where nothing moves, so that the button's own arrow
            // handling does not run as well.
            return true;
        }
        if (index >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            choose(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SegmentedControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor line = isEnabled() ? s.outline : withAlpha(s.onSurface, 0.12);
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    const qreal radius = radiusOf(height());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    for (int i = 1; i < count(); ++i) {
        // A segment that starts at x 80 gets its divider in pixel column 80; when that segment is
        // chosen, its fill is painted over the line.
        const qreal x = m_buttons[i]->geometry().left() + 0.5;
        p.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
    }
}

} // namespace tovalia

#include "moc_segmented_control.cpp"
