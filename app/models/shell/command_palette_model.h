// What the command palette decides: the result list for a query (the navigation entries the
// member may see, then the shell's actions), the selection with wrap-around, the shortcut labels of
// the first entry of each visible group, and how far the list scrolls to reveal the selected row.
// No window needed.
#pragma once

#include "models/key_caps.h"
#include "models/nav_models.h"
#include "models/shell/sidebar_model.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tovalia {

// One action the palette offers besides the entries.
struct PaletteAction {
    QString title;
    QIcon icon;
    std::function<void()> run;
    QStringList keywords; // further search terms, never shown
};

// One result row.
struct PaletteItem {
    QString title;
    std::optional<NavIcon> navIcon; // entries
    QIcon icon;                     // actions
    QString subtitle;
    std::function<void()> run;
    std::optional<QString> shortcutLabel;
    std::optional<QString> entryId; // none for an action
    int badge = 0;
};

// The palette's results for `query`: entries in navigation order, then the actions in theirs;
// kept when the trimmed, lower-cased query is empty or a substring of one of their search texts
// (an entry's title, group title, description, id and keywords; an action's title and keywords).
QList<PaletteItem> paletteItems(const NavView &view, const std::function<void(const QString &)> &go,
                                const QList<PaletteAction> &actions, const BadgeMap &badges, const QString &query,
                                bool macKeyCaps);

class CommandPaletteModel {
public:
    static constexpr int kRowHeight = 56;
    static constexpr int kInset = 8;

    CommandPaletteModel(NavView view, std::function<void(const QString &)> go, QList<PaletteAction> actions,
                        BadgeMap badges, bool macKeyCaps = usesMacKeyCaps());

    // Every change of the text selects the first result.
    void setQuery(const QString &text);
    const QString &query() const { return m_query; }
    QString trimmedQuery() const { return m_query.trimmed(); }

    const QList<PaletteItem> &items() const { return m_items; }
    // The selected index, at most the last one (0 without results).
    int selected() const;
    const PaletteItem *selectedItem() const;
    // ↓ (+1) and ↑ (−1): wraps around; nothing without results.
    void move(int step);
    // The pointer over a row.
    void select(int index);

    // "找不到「query」" for the trimmed query.
    QString noResultsText() const;

    // The list's new scroll offset that just reveals row `index` (8 px inset above the first row,
    // 56-px rows); `offset` when the row is fully visible already.
    static int revealOffset(int index, int offset, int viewportHeight);

private:
    NavView m_view;
    std::function<void(const QString &)> m_go;
    QList<PaletteAction> m_actions;
    BadgeMap m_badges;
    bool m_mac;
    QString m_query;
    QList<PaletteItem> m_items;
    int m_selected = 0;
};

} // namespace tovalia
