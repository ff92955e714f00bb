#include "widgets/common/app_card.h"

#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/hairline.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kept_picture.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {
constexpr qreal kCardRadius = 14;
// The frame's corner pieces, in pixels: the radius and the outline's half pixel within them.
constexpr int kFrameCorner = 16;

// A card's outline and fill: the rounded rectangle inside `rect`, its outline on the edge pixels.
void paintFramePath(QPainter &p, const QRectF &rect, const QColor &fill, const QColor &border)
{
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// The frame of the smallest card: its corners are a card's corners, and its middle row and column
// are what every card's edges and inside repeat.
const QPixmap &keptFrame(const QColor &fill, const QColor &border, int ratio)
{
    constexpr int side = 2 * kFrameCorner + 1;
    return keptPicture(u"card-frame-"_s + colorKey(fill) + u'-' + colorKey(border), QSize(side, side), ratio,
                       [&](QPainter &p) { paintFramePath(p, QRectF(0, 0, side, side), fill, border); });
}

// Paints the frame of a card of `size` from the kept picture: the corners as they are, the edges
// and the inside stretched from its middle row and column.
void paintKeptFrame(QPainter &p, QSize size, const QPixmap &frame, int ratio)
{
    const int c = kFrameCorner;
    const int w = size.width();
    const int h = size.height();
    const qreal r = ratio;
    const qreal far = (c + 1) * r; // where the far corners start in the picture
    const qreal cs = c * r;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    const auto piece = [&](QRect target, QRectF source) { p.drawPixmap(QRectF(target), frame, source); };
    piece(QRect(0, 0, c, c), QRectF(0, 0, cs, cs));
    piece(QRect(w - c, 0, c, c), QRectF(far, 0, cs, cs));
    piece(QRect(0, h - c, c, c), QRectF(0, far, cs, cs));
    piece(QRect(w - c, h - c, c, c), QRectF(far, far, cs, cs));
    piece(QRect(c, 0, w - 2 * c, c), QRectF(cs, 0, r, cs));
    piece(QRect(c, h - c, w - 2 * c, c), QRectF(cs, far, r, cs));
    piece(QRect(0, c, c, h - 2 * c), QRectF(0, cs, cs, r));
    piece(QRect(w - c, c, c, h - 2 * c), QRectF(far, cs, cs, r));
    piece(QRect(c, c, w - 2 * c, h - 2 * c), QRectF(cs, cs, r, r));
    p.restore();
}

// A card that was laid out while hidden (a pending resize sent by a grab or a parent's layout)
// and then given another size before it shows again gets no resize event for that size: its
// layout would keep the old one, and its content would fill only part of it. The card lays its
// content out for the size it shows at.
class LayoutOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *card = static_cast<QWidget *>(watched);
            if (QLayout *layout = card->layout(); layout && layout->geometry() != card->rect())
                layout->setGeometry(card->rect());
        }
        return false;
    }
};
} // namespace

AppCard::AppCard(QWidget *child, const QMargins &padding, QWidget *parent) : KitPressable(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(padding);
    installEventFilter(new LayoutOnShow(this));
    setChild(child);
}

void AppCard::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

void AppCard::setPadding(const QMargins &padding) { m_layout->setContentsMargins(padding); }

void AppCard::setColor(std::optional<QColor> color)
{
    setColorFn(color ? ColorFn([c = *color](const AppTheme &) { return c; }) : ColorFn());
}

void AppCard::setBorderColor(std::optional<QColor> color)
{
    setBorderColorFn(color ? ColorFn([c = *color](const AppTheme &) { return c; }) : ColorFn());
}

void AppCard::setColorFn(ColorFn color)
{
    m_color = std::move(color);
    update();
}

void AppCard::setBorderColorFn(ColorFn color)
{
    m_border = std::move(color);
    update();
}

QPainterPath AppCard::innerShapeFor(const QWidget *descendant)
{
    QPainterPath path;
    for (const QWidget *w = descendant ? descendant->parentWidget() : nullptr; w;
         w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto *card = qobject_cast<const AppCard *>(w)) {
            const QRectF inner = QRectF(card->rect()).adjusted(1, 1, -1, -1);
            path.addRoundedRect(inner, kCardRadius - 1, kCardRadius - 1);
            return path.translated(QPointF(descendant->mapTo(card, QPoint(0, 0))) * -1);
        }
    }
    path.addRect(QRectF(descendant ? descendant->rect() : QRect()));
    return path;
}

void AppCard::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor border = m_border ? m_border(theme) : theme.tokens.border;
    const QColor fill = m_color ? m_color(theme) : theme.scheme.surface;
    // Painted at a whole device pixel ratio on whole pixels, the frame comes from the kept
    // picture; otherwise (and for a card smaller than the picture) it is painted as a path.
    const int ratio = wholePixelRatio(p);
    if (ratio && width() > 2 * kFrameCorner && height() > 2 * kFrameCorner)
        paintKeptFrame(p, size(), keptFrame(fill, border, ratio), ratio);
    else
        paintFramePath(p, QRectF(rect()), fill, border);
    if (isClickable() && (isHovered() || isPressed())) {
        p.setPen(Qt::NoPen);
        p.setBrush(isPressed() ? theme.highlightColor() : theme.hoverColor());
        p.drawRoundedRect(box, kCardRadius, kCardRadius);
    }
    if (hasVisibleFocus()) {
        p.setPen(QPen(theme.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCardRadius - 1, kCardRadius - 1);
    }
}

SectionHeader::SectionHeader(const QString &title, const QIcon &icon, QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // The chip stands beside the title's first line, centred on it, whatever the header's height
    // (a subtitle under the title, a taller trailing view, room given by the card).
    constexpr int chipSize = 32;
    const TextStyle titleStyle = textStyle(TextRole::titleMedium);
    const int firstLine = int(std::ceil(titleStyle.lineHeightPx()));
    m_chip = new IconChip(icon, chipSize, this);
    auto *chipColumn = new QVBoxLayout;
    chipColumn->setContentsMargins(0, std::max(0, (firstLine - chipSize) / 2), 0, 0);
    chipColumn->addWidget(m_chip);
    chipColumn->addStretch(1);
    m_row->addLayout(chipColumn);
    m_row->addSpacing(12);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, std::max(0, (chipSize - firstLine) / 2), 0, 0);
    column->setSpacing(2);
    m_title = new KitText(title, titleStyle, this);
    m_subtitle = new KitText(QString(), textStyle(TextRole::bodySmall), this);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitle->hide();
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addStretch(1);
    m_row->addLayout(column, 1);
}

void SectionHeader::setTitle(const QString &title) { m_title->setText(title); }

void SectionHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void SectionHeader::setGroupKey(const QString &key) { m_chip->setGroupKey(key); }

void SectionHeader::setTrailing(QWidget *trailing)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    if (trailing) {
        if (!m_trailingGap) {
            m_row->addSpacing(8);
            m_trailingGap = true;
        }
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

SectionCard::SectionCard(const QString &title, const QIcon &icon, QWidget *content, const QMargins &padding,
                         bool divider, QWidget *parent)
    : AppCard(nullptr, QMargins(0, 0, 0, 0), parent)
{
    auto *column = new QWidget(this);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_headerBox = new QWidget(column);
    auto *hb = new QVBoxLayout(m_headerBox);
    m_header = new SectionHeader(title, icon, m_headerBox);
    hb->addWidget(m_header);
    v->addWidget(m_headerBox);
    m_divider = new Hairline(column);
    v->addWidget(m_divider);
    m_contentBox = new QWidget(column);
    m_contentLayout = new QVBoxLayout(m_contentBox);
    m_contentLayout->setContentsMargins(padding);
    m_contentLayout->setSpacing(0);
    // A card drawn taller than its content (beside a taller one in a row) gives the extra height
    // to its content, never to its header.
    v->addWidget(m_contentBox, 1);
    setChild(column);
    setDivider(divider);
    setContent(content);
}

void SectionCard::setContent(QWidget *content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        m_contentLayout->addWidget(content);
}

void SectionCard::setContentPadding(const QMargins &padding) { m_contentLayout->setContentsMargins(padding); }

void SectionCard::setDivider(bool divider)
{
    m_headerBox->layout()->setContentsMargins(20, 18, 16, divider ? 14 : 0);
    m_divider->setVisible(divider);
}

CardFooter::CardFooter(const QString &note, const QList<QWidget *> &actions, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 13, 16, 12); // 1 px of the top is the line
    row->setSpacing(12);
    m_note = new KitText(note, textStyle(TextRole::bodySmall).withLineHeight(1.5), this);
    m_note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    row->addWidget(m_note, 1, Qt::AlignVCenter);
    m_actionsBox = new QWidget(this);
    m_actions = new FlowLayout(m_actionsBox, 8, 8);
    m_actions->setRowAlignment(Qt::AlignRight);
    m_actionsBox->hide();
    row->addWidget(m_actionsBox, 0, Qt::AlignVCenter);
    for (QWidget *a : actions)
        addAction(a);
}

void CardFooter::setNote(const QString &note) { m_note->setText(note); }

void CardFooter::addAction(QWidget *action)
{
    m_actions->addWidget(action);
    m_actionsBox->show();
}

void CardFooter::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(AppCard::innerShapeFor(this));
    p.fillRect(rect(), theme.footerFill());
    p.fillRect(QRect(0, 0, width(), 1), theme.tokens.border);
}

} // namespace tovalia

#include "moc_app_card.cpp"
