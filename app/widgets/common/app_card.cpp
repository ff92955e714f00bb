#include "widgets/common/app_card.h"

#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/hairline.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {
constexpr qreal kCardRadius = 14;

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
    p.setPen(QPen(m_border ? m_border(theme) : theme.tokens.border, 1));
    p.setBrush(m_color ? m_color(theme) : theme.scheme.surface);
    p.drawRoundedRect(box, kCardRadius, kCardRadius);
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
