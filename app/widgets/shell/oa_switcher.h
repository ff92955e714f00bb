// The Official Account switcher's menu: the status pill of a workspace, the entries of the
// drop-down behind the shop name in the sidebar (and of the shop part of the account menu), and
// the rows that draw them in a QMenu.
#pragma once

#include "core/workspace_models.h"
#include "theme/status_tone.h"
#include "models/shell/oa_switcher_model.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <QAction>
#include <QMenu>

namespace tovalia {

class OaBadge;

// The status pill of a workspace.
struct OaStatusPill {
    QString label;
    StatusTone tone = StatusTone::neutral;
    friend bool operator==(const OaStatusPill &, const OaStatusPill &) = default;
};
// By the workspace's status text (compared exactly); with `cloud` (the current workspace's
// cloud status) a deployed workspace shows whether its check succeeded. None for the empty text.
std::optional<OaStatusPill> oaStatusOf(const QString &status);
std::optional<OaStatusPill> oaStatusOf(const QString &status, const std::optional<CloudStatus> &cloud);

// One entry of the switcher menu.
struct OaMenuEntry {
    enum class Kind { Header, Workspace, Divider, Add, Action };
    Kind kind = Kind::Workspace;
    QString text;                       // header title, workspace name or the add label
    QString subtitle;                   // workspace entries
    std::optional<QString> workspaceId; // none for the stand-in entry of an account without a list
    bool current = false;
    bool owned = true;                  // storefront icon; a member workspace shows the group icon
    int badge = 0;                      // never for the current workspace
    int pulse = 0;
    bool enabled = true;
    QIcon icon;          // plain actions of the shell's menus
    bool danger = false; // a plain action in the error colour
    int height = 9;      // dividers
};

using WorkspaceCount = std::function<int(const QString &workspaceId)>;

struct OaMenuOptions {
    bool includeAdd = true;
    // Whether an add action is given; without one the add entry is shown disabled.
    bool hasAdd = false;
    std::optional<QString> title; // default "LINE 官方帳號"
};

// The entries: owned workspaces under `title`, member workspaces under "受邀加入的店家" (or under
// `title` when no owned ones precede); without a list one stand-in entry for the current
// workspace; then, unless `includeAdd` is false, a divider and the add entry.
QList<OaMenuEntry> oaSwitcherMenu(const OaSwitcherModel &model, const WorkspaceCount &badgeOf,
                                  const WorkspaceCount &pulseOf, const OaMenuOptions &options = {});

// Draws one menu entry; the menu itself handles the pointer and the keyboard.
class OaMenuRow : public QWidget {
    Q_OBJECT
public:
    OaMenuRow(const OaMenuEntry &entry, QAction *action, QMenu *menu);

    const OaMenuEntry &entry() const { return m_entry; }
    OaBadge *badge() const { return m_badge; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool highlighted() const;

    OaMenuEntry m_entry;
    QPointer<QAction> m_action;
    QPointer<QMenu> m_menu;
    OaBadge *m_badge = nullptr;
};

// Appends the entries to `menu`: choosing a workspace entry calls `select` with its id (the
// stand-in entry only closes the menu), the add entry runs `onAdd`.
void populateOaSwitcherMenu(QMenu *menu, const QList<OaMenuEntry> &entries,
                            const std::function<void(const QString &)> &select, const std::function<void()> &onAdd);

// A plain entry of the shell's menus drawn like the switcher's rows (icon and label), optionally
// in the error colour.
QAction *addShellMenuAction(QMenu *menu, const QIcon &icon, const QString &label, const std::function<void()> &run,
                            bool danger = false);
// A divider of `height` pixels.
void addShellMenuDivider(QMenu *menu, int height = 9);

// Opens `menu` so that its top-left corner stands at `anchor`'s bottom-left corner plus `offset`;
// inside the window, as `popupBelow` (widgets/common/menu_popup.h) places it.
void popupMenuAt(QMenu *menu, QWidget *anchor, const QPoint &offset);

} // namespace tovalia
