/*
 * Shows the sub-navigation entries of a ShellScope as a row of pill buttons, with count badges
 * beside them. Changes in the scope or in the header counter both lead to refresh(), which decides
 * whether the row is wanted at all and rebuilds the pills only when their content differs. A click
 * goes back to the scope through go().
 */
#include "widgets/shell_fallback_subnav.h"

#include "theme/theme_manager.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/shell_scope.h"
#include "widgets/shell_header_host.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

ShellFallbackSubNav::ShellFallbackSubNav(ShellScope *scope, ShellHeaderCounter *host, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_host(host)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 16, 32, 13); // the bottom border takes one more pixel
    m_row = new QWidget(this);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(4);
    layout->addWidget(m_row);
    if (scope)
        connect(scope, &ShellScope::changed, this, &ShellFallbackSubNav::refresh);
    if (host)
        connect(host, &ShellHeaderCounter::publishedChanged, this, &ShellFallbackSubNav::refresh);
    refresh();
}

// m_ids keeps the last built row while the widget is hidden, so the hidden state is checked first.
// isHidden() looks at this widget's own state, not at whether its parents are on screen.
QStringList ShellFallbackSubNav::shownIds() const { return isHidden() ? QStringList() : m_ids; }

void ShellFallbackSubNav::refresh()
{
    // A missing scope counts as zero items. wanted() has to turn that down, since m_scope is used
    // unchecked below.
    const int items = m_scope ? int(m_scope->items().size()) : 0;
    const int published = m_host ? m_host->published() : 0;
    if (!wanted(items, published)) {
        hide();
        return;
    }
    // Rebuild the pills only when the items, badges or the current entry changed.
    QString key = m_scope->currentEntryId();
    // The control characters keep the fields apart. Current entry "a" with one item "a", "Orders",
    // 2 gives "a", 0x1F, "a", 0x1E, "Orders", 0x1E, "2".
    for (const SubNavItem &item : m_scope->items())
        key += u'\x1f' + item.id + u'\x1e' + item.label + u'\x1e' + QString::number(item.badge);
    if (key != m_builtKey) {
        m_builtKey = key;
        // Later: the click that led here may still be running in one of these pills.
        while (QLayoutItem *old = m_rowLayout->takeAt(0)) {
            if (QWidget *w = old->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete old;
        }
        m_ids.clear();
        for (const SubNavItem &item : m_scope->items()) {
            const bool selected = item.id == m_scope->currentEntryId();
            QPushButton *pill = selected ? outlinedButton(item.label, m_row) : textButton(item.label, m_row);
            pill->setCheckable(true);
            pill->setChecked(selected);
            pill->setAccessibleName(item.badge > 0 ? item.label + u'，' + QString::number(item.badge) : item.label);
            // The lambda outlives the loop, so it takes its own copy of the id rather than the
            // reference into the scope's list.
            const QString id = item.id;
            connect(pill, &QPushButton::clicked, this, [this, id] {
                if (m_scope)
                    m_scope->go(id);
            });
            m_rowLayout->addWidget(pill);
            if (item.badge > 0)
                m_rowLayout->addWidget(new CountBadge(item.badge, m_row));
            m_ids << id;
        }
        m_rowLayout->addStretch(1);
    }
    show();
}

void ShellFallbackSubNav::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int inset = sideInset(width());
    QMargins m = layout()->contentsMargins();
    // Left and right are set together everywhere here, so comparing the left one is enough to skip
    // needless layout work.
    if (m.left() != inset)
        layout()->setContentsMargins(inset, m.top(), inset, m.bottom());
}

void ShellFallbackSubNav::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().canvas);
    p.fillRect(QRect(0, height() - 1, width(), 1), currentTokens().border);
}

} // namespace tovalia
