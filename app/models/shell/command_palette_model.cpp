/*
 * Turns a query into ranked result rows and keeps a selection over them. The free function scores
 * each navigation entry and action with a shared ranking helper, sorts by score and hands back
 * finished rows whose callbacks carry what they need. The model runs it once on construction and
 * again on each query change, always from the view, actions and badges it was built with, so later
 * changes to those need a new model. Selection is a plain index into the current rows and is read
 * back through a clamp.
 */
#include "models/shell/command_palette_model.h"

#include "core/ui_text.h"
#include "models/key_caps.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace tovalia {

namespace {

constexpr UiText uiText{"CommandPalette"};

// How well `needle` matches an item of `title` with further `texts` (group, description,
// keywords): its whole title first, then a title that starts with it, one that holds it, and
// last an item that holds it only in its other texts. Empty when it does not match.
std::optional<int> matchRank(const QString &needle, const QString &title, const QStringList &texts)
{
    // Giving every item the same rank leaves the stable sort nothing to reorder, so an empty query
    // lists the pages and then the actions in their own order.
    if (needle.isEmpty())
        return 0;
    // The needle must arrive lower-cased, as only the item's side is folded here. For "set", the
    // title "Set" ranks 0, "Settings" 1 and "Reset" 2.
    const QString t = title.toLower();
    if (t == needle)
        return 0;
    if (t.startsWith(needle))
        return 1;
    if (t.contains(needle))
        return 2;
    for (const QString &other : texts)
        if (other.toLower().contains(needle))
            return 3;
    return std::nullopt;
}

} // namespace

QList<PaletteItem> paletteItems(const NavView &view, const std::function<void(const QString &)> &go,
                                const QList<PaletteAction> &actions, const BadgeMap &badges, const QString &query,
                                bool macKeyCaps)
{
    const QString needle = query.trimmed().toLower();
    QList<std::pair<int, PaletteItem>> ranked;
    for (const NavEntry *e : view.entries()) {
        const NavGroup &group = AppNavRegistry::groupOf(*e);
        QStringList texts{group.title, e->description, e->id};
        texts += e->keywords;
        const std::optional<int> rank = matchRank(needle, e->title, texts);
        if (!rank)
            continue;
        PaletteItem item;
        item.title = e->title;
        item.navIcon = e->icon;
        item.subtitle = group.title + QStringLiteral(" · ") + e->description;
        const int g = view.groupIndex(e->group);
        // Digits exist for the first nine groups only, and only a group's first entry carries one:
        // group index 0 shows 1, index 8 shows 9.
        if (g >= 0 && g < 9 && view.firstOf(g) == e->id)
            item.shortcutLabel = shortcutComboText(QString::number(g + 1), macKeyCaps);
        item.entryId = e->id;
        item.badge = std::max(0, badges.value(e->id, 0));
        const QString id = e->id;
        // The id is copied rather than the entry pointer captured, so the row does not depend on
        // the entry's lifetime. Calling an empty std::function would throw, hence the test.
        item.run = [go, id] {
            if (go)
                go(id);
        };
        ranked.append({*rank, std::move(item)});
    }
    for (const PaletteAction &a : actions) {
        const std::optional<int> rank = matchRank(needle, a.title, a.keywords);
        if (!rank)
            continue;
        PaletteItem item;
        item.title = a.title;
        item.icon = a.icon;
        item.subtitle = uiText("動作");
        item.run = a.run;
        ranked.append({*rank, std::move(item)});
    }
    // Better matches first; within a rank, the order of the pages and then the actions.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<PaletteItem> out;
    out.reserve(ranked.size());
    for (auto &[rank, item] : ranked)
        out.append(std::move(item));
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
    // Without this return the clamp's upper bound would be -1, below its lower bound, which is
    // undefined behaviour.
    if (m_items.isEmpty())
        return 0;
    return std::clamp(m_selected, 0, int(m_items.size()) - 1);
}

const PaletteItem *CommandPaletteModel::selectedItem() const
{
    // The pointer refers into m_items, so it must not be kept across setQuery, which replaces the
    // list.
    return m_items.isEmpty() ? nullptr : &m_items[selected()];
}

void CommandPaletteModel::move(int step)
{
    const int n = int(m_items.size());
    if (n == 0)
        return;
    // In C++ the remainder of a negative number is negative, so n is added before the second
    // modulo. With 5 rows, going up from 0 gives -1, then 4; going down from 4 gives 0.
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
    // Row 10 spans 568 to 624; with offset 0 and a 400-pixel viewport the result is 224, which
    // puts its bottom on the viewport's edge.
    const int top = kInset + index * kRowHeight;
    const int bottom = top + kRowHeight;
    if (top < offset)
        return top;
    if (bottom > offset + viewportHeight)
        return bottom - viewportHeight;
    return offset;
}

} // namespace tovalia
