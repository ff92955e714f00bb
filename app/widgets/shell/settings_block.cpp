/*
 * Builds a settings section from a header column and a content widget in one box layout whose
 * direction flips with the width. A resize turns the new width into a SettingsBlockLayout, and
 * only a changed one reaches applyLayout, which then has the pill placed again. The pill is the
 * one part that moves between two slots, so both a new pill and a new arrangement go through
 * placePill.
 */
#include "widgets/shell/settings_block.h"

#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QResizeEvent>

namespace tovalia {

// 759 gives {false, 0}, 760 and 999 give {true, 240}, and 1000 gives {true, 280}.
SettingsBlockLayout settingsBlockLayoutFor(int width)
{
    if (width < SettingsBlock::kWideFrom)
        return {false, 0};
    return {true, width >= SettingsBlock::kWiderFrom ? 280 : 240};
}

QWidget *settingsBlockTop(QWidget *card)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    // The stretch takes the spare height, so the card isn't pulled taller beside a long header.
    column->addStretch(1);
    return holder;
}

QWidget *settingsBlockCard(QWidget *child, const QMargins &padding) { return settingsBlockTop(new AppCard(child, padding)); }

SettingsBlock::SettingsBlock(const QString &title, QWidget *child, bool first, QWidget *parent)
    : QWidget(parent), m_first(first), m_outer(new QVBoxLayout(this)), m_main(new QBoxLayout(QBoxLayout::TopToBottom)),
      m_header(new QWidget(this)), m_headerColumn(new QVBoxLayout(m_header)), m_titleRow(new QHBoxLayout),
      m_title(new KitText(title, textStyle(TextRole::titleMedium), m_header)),
      m_subtitle(new KitText(QString(), textStyle(TextRole::bodySmall).withLineHeight(1.6), m_header)),
      m_pillSlot(new QVBoxLayout), m_asideSlot(new QVBoxLayout), m_child(child)
{
    m_outer->setContentsMargins(0, first ? 0 : kSpace, 0, kSpace);
    m_outer->setSpacing(0);
    m_outer->addLayout(m_main);

    m_headerColumn->setContentsMargins(0, 0, 0, 0);
    m_headerColumn->setSpacing(4);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(8);
    // When narrow the pill stands right after the title, not at the far end of the line.
    m_titleRow->addWidget(m_title, 0);
    m_titleRow->addStretch(1);
    m_headerColumn->addLayout(m_titleRow);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitle->hide();
    m_headerColumn->addWidget(m_subtitle);
    m_pillSlot->setContentsMargins(0, 4, 0, 0);
    m_headerColumn->addLayout(m_pillSlot);
    m_asideSlot->setContentsMargins(0, 0, 0, 0);
    m_headerColumn->addLayout(m_asideSlot);

    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->addWidget(m_header, 0, Qt::AlignTop);
    if (child) {
        // Once reparented, the child is deleted with the block.
        child->setParent(this);
        m_main->addWidget(child, 1);
    }
    // m_layout already equals the narrow default, so resizeEvent would skip a narrow first width;
    // applying it here sets the direction and spacing.
    applyLayout(settingsBlockLayoutFor(0));
}

void SettingsBlock::setTitle(const QString &title) { m_title->setText(title); }

void SettingsBlock::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void SettingsBlock::setAside(QWidget *aside)
{
    clearLayout(m_asideSlot);
    if (aside) {
        aside->setParent(m_header);
        m_asideSlot->addWidget(aside);
    }
}

void SettingsBlock::setPill(StatusPill *pill)
{
    // Passing the same pill again must not delete it. A null pill removes the old one, and
    // placePill then does nothing.
    if (m_pill && m_pill != pill)
        m_pill->deleteLater();
    m_pill = pill;
    if (pill)
        pill->setParent(m_header);
    placePill();
}

void SettingsBlock::setFirst(bool first)
{
    m_first = first;
    m_outer->setContentsMargins(0, first ? 0 : kSpace, 0, kSpace);
    update();
}

// indexOf gives -1 when the title row doesn't hold the pill.
bool SettingsBlock::pillBesideTitle() const { return m_pill && m_titleRow->indexOf(m_pill) >= 0; }

void SettingsBlock::placePill()
{
    if (!m_pill)
        return;
    // The pill may be in either slot; removing it from the one that doesn't hold it has no effect.
    m_titleRow->removeWidget(m_pill);
    m_pillSlot->removeWidget(m_pill);
    // Index 1 lies between the title and the stretch.
    if (m_layout.wide)
        m_pillSlot->addWidget(m_pill, 0, Qt::AlignLeft);
    else
        m_titleRow->insertWidget(1, m_pill, 0, Qt::AlignVCenter);
    // setParent hides a widget, so the pill is shown explicitly once placed.
    m_pill->show();
}

void SettingsBlock::applyLayout(const SettingsBlockLayout &layout)
{
    m_layout = layout;
    if (layout.wide) {
        m_main->setDirection(QBoxLayout::LeftToRight);
        m_main->setSpacing(32);
        m_header->setFixedWidth(layout.headerWidth);
    } else {
        m_main->setDirection(QBoxLayout::TopToBottom);
        m_main->setSpacing(16);
        // setFixedWidth pinned both limits; unless both are released, the stacked header would
        // stay 240 or 280 wide.
        m_header->setMinimumWidth(0);
        m_header->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    placePill();
}

void SettingsBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const SettingsBlockLayout next = settingsBlockLayoutFor(event->size().width());
    // Going from 800 to 900 changes nothing here, while crossing 760 or 1000 does.
    if (!(next == m_layout))
        applyLayout(next);
}

void SettingsBlock::paintEvent(QPaintEvent *)
{
    if (m_first)
        return;
    QPainter p(this);
    // The rule falls inside the 28 px top margin, clear of the content.
    p.fillRect(QRect(0, 0, width(), 1), currentTokens().border);
}

} // namespace tovalia

#include "moc_settings_block.cpp"
