/*
 * Draws loading placeholders whose shimmer follows one repeating value from 0 to 1 per widget.
 * ShimmerWidget runs the animation between show and hide; each step stores the value and asks for
 * a repaint. The subclasses' paint events then work out their boxes and hand them, with that
 * value, to paintSkeletonBox(), which reads the theme's colours afresh. Box geometry sits in
 * functions of its own, so callers can ask for the same boxes that are painted.
 */
#include "widgets/common/skeleton.h"

#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovalia {

void paintSkeletonBox(QPainter &painter, const QRectF &box, qreal radius, qreal v)
{
    if (box.isEmpty())
        return;
    const AppTokens &k = currentTokens();
    // The band runs from x = 3v − 2.5 to 3v − 0.5 in the box's alignment units (−1 left, +1 right).
    auto toX = [&](qreal a) { return box.left() + (a + 1) / 2 * box.width(); };
    // For a box from 0 to 100 the band spans −75 to 25 at v = 0 and 75 to 175 at v = 1. Its bright
    // centre thus travels from −25 to 125 and is outside the box at both ends of a cycle, which
    // hides the jump back to the start.
    QLinearGradient g(QPointF(toX(3 * v - 2.5), box.center().y()), QPointF(toX(3 * v - 0.5), box.center().y()));
    g.setColorAt(0, k.skeletonBase);
    g.setColorAt(0.5, k.skeletonShine);
    g.setColorAt(1, k.skeletonBase);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(g);
    painter.drawRoundedRect(box, radius, radius);
    painter.restore();
}

ShimmerWidget::ShimmerWidget(QWidget *parent) : QWidget(parent) {}

bool ShimmerWidget::isShimmering() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ShimmerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // hideEvent() discards the animation, so a placeholder shown again builds a new one and starts
    // its cycle from 0.
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(kCycleMs);
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_value = v.toDouble();
            update();
        });
    }
    m_animation->start();
}

void ShimmerWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        // The pointer is cleared at once although the object goes later: isShimmering() turns
        // false and the next show cannot reuse a dying animation.
        m_animation = nullptr;
    }
}

Skeleton::Skeleton(std::optional<int> width, int height, qreal radius, QWidget *parent)
    : ShimmerWidget(parent), m_width(width), m_height(height), m_radius(radius)
{
    setFixedHeight(height);
    if (width)
        setFixedWidth(*width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The 100 is only a hint for the layout; without a fixed width the Expanding policy lets the box
// grow.
QSize Skeleton::sizeHint() const { return {m_width.value_or(100), m_height}; }

void Skeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSkeletonBox(p, QRectF(rect()), m_radius, shimmer());
}

qreal skeletonListFirstLine(int row) { return 0.45 + 0.12 * (row % 3); }

qreal skeletonListSecondLine(int row) { return row % 2 == 0 ? 0.70 : 0.55; }

// A negative row count becomes 0, which leaves just the padding as height. The members must be set
// before the body runs, since sizeHint() reads them: 3 rows of 64 with the default padding give 3
// × 64 + 4 + 4 = 200.
SkeletonList::SkeletonList(int rows, bool avatar, int rowHeight, std::optional<QMargins> padding, QWidget *parent)
    : ShimmerWidget(parent), m_rows(std::max(0, rows)), m_avatar(avatar), m_rowHeight(rowHeight),
      m_padding(padding.value_or(QMargins(16, 4, 16, 4)))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize SkeletonList::sizeHint() const
{
    return {200, m_rows * m_rowHeight + m_padding.top() + m_padding.bottom()};
}

// Centres the avatar and the 32 px block of two lines on the row's middle. With the defaults, a
// width of 300 and row 0, the middle is y = 36: the avatar lies at (16, 18), the lines start at x
// = 64 with 220 available, the first at y = 20 is 99 wide and the second at y = 41 is 154 wide.
QList<QRectF> SkeletonList::rowBoxes(int row) const
{
    QList<QRectF> out;
    const qreal top = m_padding.top() + qreal(row) * m_rowHeight;
    qreal left = m_padding.left();
    const qreal right = width() - m_padding.right();
    const qreal cy = top + m_rowHeight / 2.0;
    if (m_avatar) {
        out << QRectF(left, cy - 18, 36, 36);
        left += 36 + 12;
    }
    // A widget too narrow for avatar and padding gets lines of zero width, which
    // paintSkeletonBox() skips.
    const qreal avail = std::max<qreal>(0, right - left);
    const qreal block = 13 + 8 + 11;
    const qreal y = cy - block / 2;
    out << QRectF(left, y, avail * skeletonListFirstLine(row), 13);
    out << QRectF(left, y + 13 + 8, avail * skeletonListSecondLine(row), 11);
    return out;
}

void SkeletonList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int i = 0; i < m_rows; ++i) {
        const QList<QRectF> boxes = rowBoxes(i);
        for (qsizetype b = 0; b < boxes.size(); ++b) {
            const bool avatar = m_avatar && b == 0;
            // Radius 18 is half the avatar's 36, which makes it a circle.
            paintSkeletonBox(p, boxes.at(b), avatar ? 18 : 6, shimmer());
        }
    }
}

class SkeletonCardBody final : public ShimmerWidget {
public:
    SkeletonCardBody(int lines, std::optional<int> height, QWidget *parent)
        : ShimmerWidget(parent), m_lines(std::max(0, lines))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(height.value_or(naturalHeight()));
    }
    // Must agree with the steps in boxes(): 3 lines give 30 + 18 + 36 + 20 = 104, the bottom of
    // the last line. Without lines just the 30 px header remains.
    int naturalHeight() const { return 30 + (m_lines > 0 ? 18 + m_lines * 12 + (m_lines - 1) * 10 : 0); }
    QList<QRectF> boxes() const
    {
        QList<QRectF> out;
        out << QRectF(0, 0, 30, 30) << QRectF(40, 8, 120, 14);
        qreal y = 30 + 18;
        for (int i = 0; i < m_lines; ++i) {
            // The last line is shorter, like the end of a paragraph; a single line counts as the
            // last.
            const qreal f = i == m_lines - 1 ? 0.55 : 0.90;
            out << QRectF(0, y, width() * f, 12);
            y += 12 + 10;
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A height passed in may be smaller than the natural one; lines beyond it are cut off.
        p.setClipRect(rect());
        const QList<QRectF> all = boxes();
        for (qsizetype i = 0; i < all.size(); ++i)
            paintSkeletonBox(p, all.at(i), i == 0 ? 9 : 6, shimmer());
    }

private:
    int m_lines;
};

SkeletonCard::SkeletonCard(int lines, std::optional<int> height, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_body = new SkeletonCardBody(lines, height, nullptr);
    v->addWidget(new AppCard(m_body, QMargins(20, 20, 20, 20), this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<QRectF> SkeletonCard::boxes() const { return m_body->boxes(); }

QWidget *SkeletonCard::body() const { return m_body; }

} // namespace tovalia

#include "moc_skeleton.cpp"
