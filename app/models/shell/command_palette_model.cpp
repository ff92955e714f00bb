#include "models/shell/command_palette_model.h"

#include "core/ui_text.h"
#include "models/key_caps.h"

#include <QCoreApplication>

namespace tovalia {

namespace {

constexpr UiText uiText{"CommandPalette"};

bool matches(const QString &needle, const QStringList &texts)
{
    if (needle.isEmpty())
        return true;
    for (const QString &t : texts)
        if (t.toLower().contains(needle))
            return true;
    return false;
}

} // namespace

QList<PaletteItem> paletteItems(const NavView &view, const std::function<void(const QString &)> &go,
                                const QList<PaletteAction> &actions, const BadgeMap &badges, const QString &query,
                                bool macKeyCaps)
{
    const QString needle = query.trimmed().toLower();
    QList<PaletteItem> out;
    for (const NavEntry *e : view.entries()) {
        const NavGroup &group = AppNavRegistry::groupOf(*e);
        QStringList texts{e->title, group.title, e->description, e->id};
        texts += e->keywords;
        if (!matches(needle, texts))
            continue;
        PaletteItem item;
        item.title = e->title;
        item.navIcon = e->icon;
        item.subtitle = group.title + QStringLiteral(" · ") + e->description;
        const int g = view.groupIndex(e->group);
        if (g >= 0 && g < 9 && view.firstOf(g) == e->id)
            item.shortcutLabel = shortcutComboText(QString::number(g + 1), macKeyCaps);
        item.entryId = e->id;
        item.badge = std::max(0, badges.value(e->id, 0));
        const QString id = e->id;
        item.run = [go, id] {
            if (go)
                go(id);
        };
        out.append(std::move(item));
    }
    for (const PaletteAction &a : actions) {
        QStringList texts{a.title};
        texts += a.keywords;
        if (!matches(needle, texts))
            continue;
        PaletteItem item;
        item.title = a.title;
        item.icon = a.icon;
        item.subtitle = uiText("動作");
        item.run = a.run;
        out.append(std::move(item));
    }
    return out;
}

CommandPaletteModel::CommandPaletteModel(NavView view, std::function<void(const QString &)> go,
                                         QList<PaletteAction> actions, BadgeMap badges, bool macKeyCaps)
    : m_view(std::move(view)), m_go(std::move(go)), m_actions(std::move(actions)), m_badges(std::move(badges)),
      m_mac(macKeyCaps)
{
    m_items = paletteItems(m_view, m_go, m_actions, m_badges, m_query, m_mac);
}

void CommandPaletteModel::setQuery(const QString &text)
{
    m_query = text;
    m_items = paletteItems(m_view, m_go, m_actions, m_badges, m_query, m_mac);
    m_selected = 0;
}

int CommandPaletteModel::selected() const
{
    if (m_items.isEmpty())
        return 0;
    return std::clamp(m_selected, 0, int(m_items.size()) - 1);
}

const PaletteItem *CommandPaletteModel::selectedItem() const
{
    return m_items.isEmpty() ? nullptr : &m_items[selected()];
}

void CommandPaletteModel::move(int step)
{
    const int n = int(m_items.size());
    if (n == 0)
        return;
    m_selected = (((selected() + step) % n) + n) % n;
}

void CommandPaletteModel::select(int index)
{
    if (index >= 0 && index < m_items.size())
        m_selected = index;
}

QString CommandPaletteModel::noResultsText() const
{
    return uiText("找不到「") + trimmedQuery() + uiText("」");
}

int CommandPaletteModel::revealOffset(int index, int offset, int viewportHeight)
{
    const int top = kInset + index * kRowHeight;
    const int bottom = top + kRowHeight;
    if (top < offset)
        return top;
    if (bottom > offset + viewportHeight)
        return bottom - viewportHeight;
    return offset;
}

} // namespace tovalia
