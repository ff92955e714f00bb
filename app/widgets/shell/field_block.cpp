/*
 * Stacks a title row, a description and the caller's fields in one column, and paints an optional
 * rule above them. The chip and the description exist from the start and are shown or hidden by
 * their setters, while the pill is added on demand.
 */
#include "widgets/shell/field_block.h"

#include "theme/theme_manager.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovalia {

FieldBlock::FieldBlock(const QString &title, QWidget *child, QWidget *parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_titleRow(new QHBoxLayout),
      m_chip(new IconChip(QIcon(), kChipSize, this)),
      m_title(new KitText(title, textStyle(TextRole::titleSmall), this)),
      m_subtitle(new KitText(QString(), textStyle(TextRole::bodySmall).withLineHeight(1.5), this)), m_child(child)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(kChipGap);
    m_chip->hide();
    m_titleRow->addWidget(m_chip, 0, Qt::AlignVCenter);
    m_title->setWordWrap(true);
    m_titleRow->addWidget(m_title, 1, Qt::AlignVCenter);
    m_column->addLayout(m_titleRow);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    m_column->addWidget(m_subtitle);
    // Without a child, no gap is reserved below the title either.
    if (child) {
        child->setParent(this);
        m_column->addSpacing(8);
        m_column->addWidget(child);
    }
}

void FieldBlock::setTitle(const QString &title) { m_title->setText(title); }

void FieldBlock::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void FieldBlock::setIcon(const QIcon &icon)
{
    m_chip->setIcon(icon);
    m_chip->setVisible(!icon.isNull());
    // The indent has to change together with the chip's visibility, or the description would no
    // longer line up with the title.
    placeSubtitle(!icon.isNull());
}

void FieldBlock::setPill(StatusPill *pill)
{
    // Replacing a pill deletes the old one; passing the current pill again keeps it, and null just
    // removes it.
    if (m_pill && m_pill != pill)
        m_pill->deleteLater();
    m_pill = pill;
    if (pill) {
        pill->setParent(this);
        m_titleRow->addWidget(pill, 0, Qt::AlignVCenter);
        pill->show();
    }
}

void FieldBlock::setDivider(bool divider)
{
    m_divider = divider;
    m_column->setContentsMargins(0, divider ? kDividerSpace : 0, 0, 0);
    // The rule is painted by the block itself, so a change of the flag needs a repaint.
    update();
}

// With a chip the indent is 28 + 10 = 38 pixels, otherwise 0.
void FieldBlock::placeSubtitle(bool chip)
{
    // Lined up with the title, not with the chip.
    const int indent = chip ? kChipSize + kChipGap : 0;
    m_subtitle->setContentsMargins(indent, 0, 0, 0);
}

void FieldBlock::paintEvent(QPaintEvent *)
{
    if (!m_divider)
        return;
    QPainter p(this);
    // One pixel high at the very top, inside the margin setDivider() reserves. The colour is read
    // at each paint.
    p.fillRect(QRect(0, 0, width(), 1), currentTokens().border);
}

} // namespace tovalia

#include "moc_field_block.cpp"
