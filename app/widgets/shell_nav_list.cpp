/*
 * Lists the navigation groups as buttons under a title, with an optional toggle at the bottom.
 * setInputs() stores the whole input set and calls rebuild(), which compares a text key of the
 * shown state with the last one and replaces the rows only when it differs. The click handlers
 * read their callbacks from the stored inputs, so new callbacks work even when the rows stay.
 */
#include "widgets/shell_nav_list.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/sidebar_icons.h"

#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

int groupBadge(const NavView &view, const QHash<QString, int> &badges, const QString &groupKey)
{
    // An entry without a stored badge adds 0, so entries with 3, none and 2 give 5.
    int total = 0;
    for (const NavEntry *e : view.entriesOf(groupKey))
        total += badges.value(e->id, 0);
    return total;
}

ShellNavList::ShellNavList(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 16, 12, 16);
    m_layout->setSpacing(4);
    setFixedWidth(kExpandedWidth);
}

void ShellNavList::setInputs(const ShellSidebarInputs &inputs)
{
    m_inputs = inputs;
    setFixedWidth(inputs.collapsed ? kCollapsedWidth : kExpandedWidth);
    rebuild();
}

QStringList ShellNavList::groupKeys() const
{
    QStringList keys;
    for (const NavGroup *g : m_inputs.view.groups())
        keys << g->key;
    return keys;
}

void ShellNavList::rebuild()
{
    // An id that the view does not know gives null, and then no row is marked as selected.
    const NavEntry *current = m_inputs.view.byId(m_inputs.currentId);
    // With current id "home", expanded, a toggle, shop "A" and one group "g" with badge 3, the key
    // is "home|e|tA|g:3". Only whether a toggle exists counts, not which function it is.
    QString key = m_inputs.currentId + (m_inputs.collapsed ? u"|c"_s : u"|e"_s) +
                  (m_inputs.onToggle ? u"|t"_s : u"|-"_s) + m_inputs.shopName.value_or(QString());
    for (const NavGroup *g : m_inputs.view.groups())
        key += u'|' + g->key + u':' + QString::number(groupBadge(m_inputs.view, m_inputs.badges, g->key));
    if (key == m_builtKey)
        return;
    m_builtKey = key;
    // Later: the click that led here may still be running in one of these rows.
    while (QLayoutItem *old = m_layout->takeAt(0)) {
        if (QWidget *w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    const QColor text = currentTokens().sidebarText;
    if (!m_inputs.collapsed) {
        auto *title = new KitText(m_inputs.productTitle, textStyle(TextRole::titleMedium), this);
        title->setFixedColor(currentTokens().sidebarTextActive);
        m_layout->addWidget(title);
        if (m_inputs.shopName) {
            auto *shop = new KitText(*m_inputs.shopName, textStyle(TextRole::bodySmall), this);
            shop->setFixedColor(currentTokens().sidebarTextFaint);
            shop->setMaxLines(1);
            m_layout->addWidget(shop);
        }
        m_layout->addSpacing(12);
    }
    for (const NavGroup *g : m_inputs.view.groups()) {
        const bool selected = current && current->group == g->key;
        const int badge = groupBadge(m_inputs.view, m_inputs.badges, g->key);
        // Collapsed rows show the icon alone; the title stays reachable through the tooltip and
        // the accessible name set below.
        QString label = m_inputs.collapsed ? QString() : g->title;
        // A group titled "Orders" with a total of 3 reads "Orders  (3)"; a zero total adds
        // nothing.
        if (badge > 0 && !m_inputs.collapsed)
            label += u"  ("_s + QString::number(badge) + u')';
        auto *row = new QPushButton(navIcon(selected ? g->selectedIcon : g->icon, text), label, this);
        row->setObjectName(u"navGroup:"_s + g->key);
        row->setCheckable(true);
        row->setChecked(selected);
        row->setFlat(true);
        row->setAccessibleName(g->title);
        row->setToolTip(plainToolTip(g->title));
        const QString groupKey = g->key;
        // The key is copied, while onGroup is looked up at click time, so the row calls the
        // callback from the latest setInputs().
        connect(row, &QPushButton::clicked, this, [this, groupKey] {
            if (m_inputs.onGroup)
                m_inputs.onGroup(groupKey);
        });
        m_layout->addWidget(row);
    }
    m_layout->addStretch(1);
    if (m_inputs.onToggle) {
        auto *toggle = iconButton(navIcon(NavIcon::ViewList, text), m_inputs.collapsed ? tr("展開側欄") : tr("收合側欄"),
                                  20, this);
        toggle->setObjectName(u"sidebarToggle"_s);
        // onToggle is tested again at the click because the inputs may have been replaced since
        // the button was built.
        connect(toggle, &QToolButton::clicked, this, [this] {
            if (m_inputs.onToggle)
                m_inputs.onToggle();
        });
        m_layout->addWidget(toggle, 0, Qt::AlignLeft);
    }
}

void ShellNavList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentTokens().sidebar);
    // The border is painted after the background, on the last pixel column.
    p.fillRect(QRect(width() - 1, 0, 1, height()), currentTokens().sidebarBorder);
}

} // namespace tovalia
