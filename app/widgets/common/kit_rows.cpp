/*
 * Builds small composite widgets from box layouts, with KitText for words and icons painted in a
 * theme colour looked up at paint time. Constructors create the fixed parts, and later setters
 * show, hide or replace the optional ones. SettingsRow routes its value and trailing view through
 * relayout(), which decides how they share the width with the title. SettingsGroup stacks children
 * and paints the separators itself in gaps it reserves between them.
 */
#include "widgets/common/kit_rows.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace tovalia {

// The colour is a function, not a QColor, so a repaint after a theme change picks up the new tone.
// It must hold a callable, since paintEvent() calls it without a check.
KitIconView::KitIconView(const QIcon &icon, int size, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(std::move(color))
{
    setFixedSize(size, size);
}

void KitIconView::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void KitIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintIcon(p, m_icon, QRectF(0, 0, m_size, m_size), m_color());
}

KeyValueRow::KeyValueRow(const QString &label, const QString &value, int labelWidth, QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 7, 0, 7);
    m_row->setSpacing(0);
    // A hidden widget takes no room in a box layout, so the label starts at the left edge until
    // setIcon() shows a real icon.
    m_icon = new KitIconView(QIcon(), 18, [] { return currentTokens().textFaint; }, this);
    m_icon->hide();
    m_row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *labelText = new KitText(label, textStyle(TextRole::bodyMedium), this);
    labelText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    labelText->setFixedWidth(labelWidth);
    m_row->addWidget(labelText, 0, Qt::AlignTop);
    m_value = new KitText(value, textStyle(TextRole::bodyMedium).withWeight(500), this);
    m_value->setSelectable(true);
    m_value->setWordWrap(true);
    m_row->addWidget(m_value, 1);
}

void KeyValueRow::setValue(const QString &value) { m_value->setText(value); }

void KeyValueRow::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
    m_icon->setVisible(!icon.isNull());
    // Icon, label and value make three items. The first real icon inserts the 12 px gap as a
    // fourth, so changing the icon later does not add another gap.
    if (!icon.isNull() && m_row->indexOf(m_icon) == 0 && m_row->count() < 4)
        m_row->insertSpacing(1, 12);
}

void KeyValueRow::setValueView(QWidget *view)
{
    // The row takes over the view; the one it replaces lives on until the event loop runs
    // deleteLater(). Passing null brings the value text back.
    if (m_valueView)
        m_valueView->deleteLater();
    m_valueView = view;
    m_value->setVisible(!view);
    if (view)
        m_row->addWidget(view, 1);
}

AsideTip::AsideTip(const QIcon &icon, const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(8);
    auto *iconView = new KitIconView(icon, 16, [] { return currentTokens().textFaint; }, this);
    // The stretch below the icon keeps it beside the first line when the text wraps.
    auto *iconBox = new QVBoxLayout;
    iconBox->setContentsMargins(0, 1, 0, 0);
    iconBox->addWidget(iconView);
    iconBox->addStretch();
    row->addLayout(iconBox);
    auto *label = new KitText(text, textStyle(TextRole::bodySmall).withLineHeight(1.55), this);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    row->addWidget(label, 1, Qt::AlignTop);
}

InlineHelp::InlineHelp(const QString &message, int size, QWidget *parent)
    : QWidget(parent), m_message(message), m_size(size)
{
    setFixedSize(size, size);
    setCursor(Qt::WhatsThisCursor);
    setAccessibleName(message);
    m_delay.setSingleShot(true);
    m_delay.setInterval(150);
    // Asks again whether the pointer is still here before showing anything. At the default size of
    // 16 the tip opens at local y = 20, mapped to the global coordinates QToolTip expects.
    connect(&m_delay, &QTimer::timeout, this, [this] {
        if (underMouse())
            QToolTip::showText(mapToGlobal(QPoint(0, height() + 4)), plainToolTip(m_message), this);
    });
}

bool InlineHelp::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: return true; // shown by the 150 ms timer instead
    case QEvent::Enter: m_delay.start(); break;
    // Leaving within the 150 ms stops the timer before a tip opens; leaving later closes the one
    // on show.
    case QEvent::Leave:
        m_delay.stop();
        QToolTip::hideText();
        break;
    default: break;
    }
    return QWidget::event(event);
}

void InlineHelp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintIcon(p, lineIcon(Icon::help), QRectF(0, 0, m_size, m_size), currentTokens().textFaint);
}

SettingsRow::SettingsRow(const QString &title, const QIcon &icon, QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(56);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(20, 12, 20, 12);
    m_row->setSpacing(14);
    auto *iconView = new KitIconView(icon, 20, [] { return currentTokens().textFaint; }, this);
    iconView->setVisible(!icon.isNull()); // a row without an icon starts its title at its margin
    m_row->addWidget(iconView, 0, Qt::AlignVCenter);
    // Title and subtitle sit in a widget rather than a bare layout, so relayout() can move them as
    // one item and set their size policy.
    m_column = new QWidget(this);
    auto *v = new QVBoxLayout(m_column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new KitText(title, textStyle(TextRole::bodyMedium).withWeight(500), m_column));
    m_subtitle = new KitText(QString(), textStyle(TextRole::bodySmall), m_column);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitle->hide();
    v->addWidget(m_subtitle);
    m_row->addWidget(m_column, 1, Qt::AlignVCenter);
}

void SettingsRow::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void SettingsRow::setValue(const QString &value)
{
    if (!m_value) {
        m_value = new KitText(QString(), textStyle(TextRole::bodyMedium), this);
        m_value->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        m_value->setSelectable(true);
        // Must follow setSelectable(), which turns word wrap on for a text without a one-line
        // limit.
        m_value->setWordWrap(false);
        m_value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_value->setText(value);
    relayout();
}

void SettingsRow::setTrailing(QWidget *trailing)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = trailing;
    relayout();
}

void SettingsRow::relayout()
{
    // A trailing view takes its own width; otherwise a value shares the width with the column 5 : 6.
    m_row->removeWidget(m_column);
    // removeWidget() only detaches, the widgets stay alive. Taking them out first lets them go
    // back in order with other stretch factors.
    if (m_value)
        m_row->removeWidget(m_value);
    if (m_trailing)
        m_row->removeWidget(m_trailing);
    if (m_trailing) {
        m_row->addWidget(m_column, 1, Qt::AlignVCenter);
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        // Hidden rather than deleted, so the value returns once setTrailing(nullptr) comes through
        // here.
        if (m_value)
            m_value->hide();
    } else if (m_value) {
        // With both width hints ignored, the stretch factors alone set the split. A 274 px row
        // without an icon keeps 220 after its margins and one gap: 100 for the column, 120 for the
        // value.
        m_column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_row->addWidget(m_column, 5, Qt::AlignVCenter);
        m_row->addWidget(m_value, 6, Qt::AlignVCenter);
        m_value->show();
    } else {
        m_row->addWidget(m_column, 1, Qt::AlignVCenter);
    }
}

SettingsGroup::SettingsGroup(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void SettingsGroup::addChild(QWidget *child)
{
    if (!m_children.isEmpty())
        m_column->addSpacing(1); // room for the line
    m_children.append(child);
    m_column->addWidget(child);
    update();
}

int SettingsGroup::lineInsetBefore(int index) const
{
    if (index <= 0 || index >= m_children.size())
        return -1;
    // 54 is where the title of a row with an icon starts: 20 margin, 20 icon, 14 spacing.
    return qobject_cast<SettingsRow *>(m_children.at(index)) ? 54 : 20;
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor line = currentTokens().border;
    for (int i = 1; i < m_children.size(); ++i) {
        QWidget *child = m_children.at(i);
        if (!child->isVisible())
            continue;
        const int inset = lineInsetBefore(i);
        // Fills the pixel that addChild() reserved: a child whose top is at 57 gets its line at y
        // = 56, from the inset to the right edge.
        p.fillRect(QRect(inset, child->geometry().top() - 1, width() - inset, 1), line);
    }
}

} // namespace tovalia

#include "moc_kit_rows.cpp"
