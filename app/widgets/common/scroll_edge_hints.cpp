/*
 * Lays two overlay widgets over the left and right ends of a sideways scrolling view and shows
 * each while the bar can still move that way. ScrollEdgeHints watches the view for moves and
 * resizes and the bar for changes of value or range, and these lead to place(). A press on a hint
 * or a turn of the wheel only sets the bar's value; the bar's signal then brings the hints up to
 * date. The hints belong to the host, not to the viewport, so they stay put while the content
 * scrolls.
 */
#include "widgets/common/scroll_edge_hints.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace tovalia {

namespace {

constexpr int kHintWidth = 44;

// The hint for one end. It borrows its Look from the ScrollEdgeHints that made it, which must
// therefore live for as long as the hint can paint.
class EdgeHint final : public QWidget {
public:
    EdgeHint(bool leading, QWidget *viewport, QScrollBar *bar, const ScrollEdgeHints::Look *look, QWidget *parent)
        : QWidget(parent), m_leading(leading), m_viewport(viewport), m_bar(bar), m_look(look)
    {
        setFixedWidth(kHintWidth);
        setCursor(Qt::PointingHandCursor);
        setToolTip(leading ? ScrollEdgeHints::tr("往前") : ScrollEdgeHints::tr("更多"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor ground = m_look->ground ? m_look->ground() : currentTokens().canvas;
        QColor clear = ground;
        clear.setAlpha(0);
        // Runs from the inner edge to the outer one. The ground is solid from 0.55 of 44, about 24
        // pixels in, which leaves some 20 solid pixels behind the chevron.
        QLinearGradient fade(m_leading ? width() : 0, 0, m_leading ? 0 : width(), 0);
        fade.setColorAt(0, clear);
        fade.setColorAt(0.55, ground);
        fade.setColorAt(1, ground);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (const int r = m_look->cornerRadius; r > 0) {
            // The view's rounded frame, in this hint's coordinates.
            const QRect view(m_viewport->mapTo(parentWidget(), QPoint(0, 0)) - pos(), m_viewport->size());
            QPainterPath frame;
            frame.addRoundedRect(QRectF(view), r, r);
            p.setClipPath(frame);
        }
        p.fillRect(rect(), fade);
        const QRectF icon(m_leading ? 2 : width() - 20, (height() - m_look->bottomRoom - 18) / 2.0, 18, 18);
        paintLineIcon(p, m_leading ? Icon::chevronLeft : Icon::chevronRight, icon, currentScheme().onSurfaceVariant);
    }
    void mousePressEvent(QMouseEvent *) override
    {
        // Two thirds of the view keep part of the old content in sight: a view 300 wide moves by
        // 200, one 75 wide by the minimum of 60. The bar clamps the value at its ends.
        const int step = std::max(60, m_viewport->width() * 2 / 3);
        m_bar->setValue(m_bar->value() + (m_leading ? -step : step));
    }

private:
    bool m_leading;
    QWidget *m_viewport;
    QScrollBar *m_bar;
    const ScrollEdgeHints::Look *m_look;
};

} // namespace

ScrollEdgeHints::ScrollEdgeHints(QAbstractScrollArea *scroll, QWidget *host, Look look)
    : QObject(host), m_scroll(scroll), m_viewport(scroll->viewport()), m_bar(scroll->horizontalScrollBar()),
      m_host(host), m_look(std::move(look))
{
    // Only the viewport and the bar are asked later: the hints outlive the scroll area's own
    // destructor, during which its viewport still sends events.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_leading = new EdgeHint(true, m_viewport, m_bar, &m_look, host);
    m_trailing = new EdgeHint(false, m_viewport, m_bar, &m_look, host);
    m_viewport->installEventFilter(this);
    scroll->installEventFilter(this); // its moves within the host
    connect(m_bar, &QScrollBar::valueChanged, this, &ScrollEdgeHints::place);
    connect(m_bar, &QScrollBar::rangeChanged, this, &ScrollEdgeHints::place);
}

void ScrollEdgeHints::place()
{
    if (!m_viewport || !m_bar)
        return;
    const QRect view(m_viewport->mapTo(m_host, QPoint(0, 0)), m_viewport->size());
    m_leading->setGeometry(view.left(), view.top(), kHintWidth, view.height());
    // QRect::right() is left + width - 1, hence the + 1.
    m_trailing->setGeometry(view.right() + 1 - kHintWidth, view.top(), kHintWidth, view.height());
    m_leading->setVisible(m_bar->value() > m_bar->minimum());
    m_trailing->setVisible(m_bar->value() < m_bar->maximum());
    m_leading->raise();
    m_trailing->raise();
}

bool ScrollEdgeHints::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && (event->type() == QEvent::Move || event->type() == QEvent::Show))
        place();
    if (watched == m_viewport) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            place();
        // A row that fits leaves the wheel to the views around it. Otherwise a delta of 120 takes
        // the bar back by 60, and the event is consumed even when the bar is already at its end.
        if (event->type() == QEvent::Wheel && m_bar && m_bar->maximum() > m_bar->minimum()) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            m_bar->setValue(m_bar->value() - delta / 2);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_scroll_edge_hints.cpp"
