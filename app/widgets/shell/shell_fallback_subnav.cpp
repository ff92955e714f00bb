/*
 * Shows the current group's entries as a strip of pills while no page header does so. Scope
 * changes and newly published header counts both lead to refresh(), which either hides the strip
 * or refills and shows it. A chosen pill only calls the scope's go().
 */
#include "widgets/shell/shell_fallback_subnav.h"

#include "theme/theme_manager.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/sub_nav.h"
#include "widgets/shell/shell_header_host.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tovalia {

ShellFallbackSubNav::ShellFallbackSubNav(ShellScope *scope, ShellHeaderCounter *host, QWidget *parent)
    : QWidget(parent), m_scope(scope), m_host(host)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 16, 32, 13); // the bottom border takes one more pixel
    m_subNav = new SubNav({}, {}, false, this);
    layout->addWidget(m_subNav);
    connect(m_subNav, &SubNav::selected, this, [this](const QString &id) {
        if (m_scope)
            m_scope->go(id);
    });
    if (scope)
        connect(scope, &ShellScope::changed, this, &ShellFallbackSubNav::refresh);
    if (host)
        connect(host, &ShellHeaderCounter::publishedChanged, this, &ShellFallbackSubNav::refresh);
    // The signals report later changes only, so the starting state is read here.
    refresh();
}

QStringList ShellFallbackSubNav::shownIds() const
{
    QStringList ids;
    // isHidden() tests the strip's own flag, so the ids are reported even while a parent isn't
    // shown yet.
    if (!isHidden())
        for (const SubNavItem &item : m_subNav->items())
            ids << item.id;
    return ids;
}

void ShellFallbackSubNav::refresh()
{
    // A missing scope counts as 0 items, so the early return is taken before m_scope is used
    // below.
    const int items = m_scope ? int(m_scope->items().size()) : 0;
    const int published = m_host ? m_host->published() : 0;
    if (!wanted(items, published)) {
        hide();
        return;
    }
    // The row rebuilds its pills only when the items or their badges changed.
    m_subNav->setItems(m_scope->items());
    m_subNav->setCurrentId(m_scope->currentEntryId());
    show();
}

void ShellFallbackSubNav::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int inset = sideInset(width());
    QMargins m = layout()->contentsMargins();
    // Only the sides follow the width: 599 gives 16, 600 gives 24, 900 gives 32.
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

#include "moc_shell_fallback_subnav.cpp"
