#include "screens/centered_panel.h"

#include "theme/fixed_colors.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovalia {

namespace {

// The canvas pattern: a soft green glow from above the window and a faint dot grid.
void paintCanvasPattern(QPainter &p, const QSize &size, bool dark)
{
    const qreal w = size.width();
    const qreal h = size.height();
    p.setRenderHint(QPainter::Antialiasing);
    if (h > 0) {
        const QPointF centre(w / 2, -0.1 * h);
        QRadialGradient glow(centre, 0.9 * h);
        glow.setColorAt(0, withAlpha(QColor::fromRgb(fixed::kBrandGreen), dark ? 0.22 : 0.10));
        glow.setColorAt(1, withAlpha(QColor::fromRgb(fixed::kBrandGreen), 0));
        p.fillRect(QRectF(0, 0, w, h), glow);
    }
    const QColor dot = dark ? QColor::fromRgba(fixed::kPanelDotsDark) : withAlpha(QColor::fromRgb(fixed::kBrandInk), 0.045);
    QPainterPath dots;
    for (qreal y = 12; y <= h + 1; y += 22)
        for (qreal x = 12; x <= w + 1; x += 22)
            dots.addEllipse(QPointF(x, y), 1, 1);
    p.fillPath(dots, dot);
}

// The card: the popover surface with a hairline border and round corners.
class PanelCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTokens &k = currentTokens();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(k.border, 1));
        p.setBrush(k.popover);
        p.drawRoundedRect(r, CenteredPanel::kRadius, CenteredPanel::kRadius);
    }
};

// What the scroll area scrolls: the card in the middle, as wide as the room allows up to its
// maximum and as high as its content needs at that width, with the card's shadow beneath it.
// Placed by hand: a box layout would ask the card's height for the full width, not the card's.
class PanelStage final : public QWidget {
public:
    PanelStage(QWidget *card, int maxWidth, QWidget *parent) : QWidget(parent), m_card(card), m_maxWidth(maxWidth)
    {
        card->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    int cardWidthFor(int width) const
    {
        return std::max(0, std::min(m_maxWidth, width - 2 * CenteredPanel::kOuterMargin));
    }

    int cardHeightFor(int cardWidth) const
    {
        const int h = m_card->heightForWidth(cardWidth);
        return h >= 0 ? h : m_card->sizeHint().height();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return cardHeightFor(cardWidthFor(width)) + 2 * CenteredPanel::kOuterMargin;
    }
    QSize sizeHint() const override
    {
        const int w = m_maxWidth + 2 * CenteredPanel::kOuterMargin;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {2 * CenteredPanel::kOuterMargin, 0}; }

protected:
    bool event(QEvent *event) override
    {
        // The card's content changed its size: place it again and let the scroll area know.
        if (event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBoxShadows(p, QRectF(m_card->geometry()), CenteredPanel::kRadius, currentTokens().shadowLg());
    }

private:
    void place()
    {
        const int w = cardWidthFor(width());
        const int h = cardHeightFor(w);
        const int y = std::max(CenteredPanel::kOuterMargin, (height() - h) / 2);
        m_card->setGeometry((width() - w) / 2, y, w, h);
        update();
    }

    QWidget *m_card;
    int m_maxWidth;
};

} // namespace

CenteredPanel::CenteredPanel(QWidget *content, int maxWidth, QWidget *parent)
    : QWidget(parent), m_content(content), m_maxWidth(maxWidth)
{
    m_card = new PanelCard;
    m_card->setObjectName(QStringLiteral("centeredPanelCard"));
    auto *inside = new QVBoxLayout(m_card);
    inside->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    inside->setSpacing(0);
    inside->addWidget(content);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *stage = new PanelStage(m_card, maxWidth, m_scroll);
    m_scroll->setWidget(stage);
    stage->setAutoFillBackground(false); // the scroll area turns it on

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

void CenteredPanel::paintEvent(QPaintEvent *)
{
    const AppTokens &k = currentTokens();
    QPainter p(this);
    p.fillRect(rect(), k.canvas);
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (m_pattern.isNull() || m_pattern.size() != px || m_patternDark != k.isDark) {
        m_pattern = QPixmap(px);
        m_pattern.setDevicePixelRatio(dpr);
        m_pattern.fill(Qt::transparent);
        QPainter pp(&m_pattern);
        paintCanvasPattern(pp, size(), k.isDark);
        m_patternDark = k.isDark;
    }
    p.drawPixmap(0, 0, m_pattern);
}

} // namespace tovalia

#include "moc_centered_panel.cpp"
