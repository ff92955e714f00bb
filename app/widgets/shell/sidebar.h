// The dark navigation column at the left of the desktop home shell: the brand block with the
// Official Account switcher, the quick-jump control, one row per visible navigation group with
// its badge total, an expand button when collapsed, and the account block with its menu.
//
// The shell keeps one sidebar and hands it new inputs on every rebuild (`setInputs`); it reports
// what the user chose by signal. It has two widths, 232 px expanded and 72 px collapsed. A change
// animates the width over 160 ms: the content is laid out once at the new width and revealed or
// cut off as the column grows or shrinks, and the space the shell's layout gives the sidebar
// changes only once (at the start when shrinking, at the end when growing), so the page beside
// it is laid out once per change, not at every step. The column stands over the page while it
// is wider than that space.
#pragma once

#include "models/nav_models.h"
#include "widgets/shell/oa_switcher.h"
#include "models/shell/sidebar_model.h"
#include "widgets/shell/sidebar_parts.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace tovalia {

struct SidebarInputs {
    QString currentId;               // the current navigation entry
    BadgeMap badges;                 // entry id → count
    bool collapsed = false;
    // Whether the user may toggle the width (the shell: a window of 1,100 px or more, not the
    // drawer). Without it neither the collapse nor the expand button shows.
    bool canToggle = false;
    SidebarAccount account;
    QString productTitle = QStringLiteral("Tovalia");
    std::optional<QString> shopName;
    NavView view;                    // the member's role-filtered view
    int otherUnread = 0;             // CrossOaWatcher::otherTotal
    int otherPulse = 0;              // CrossOaWatcher::pulseTotal
};

// The entries of the account menu, in order: the switcher's entries under "切換店家" and a 9-px
// divider (only when `switcher` is not empty: give it for two or more workspaces, made with
// `oaSwitcherMenu` with `includeAdd` false and the title "切換店家"), the account page, the silent
// re-check of the account, and "登出" in the error colour.
struct AccountMenuActions {
    QList<OaMenuEntry> switcher;
    std::function<void(const QString &)> selectWorkspace;
    std::function<void()> openAccountPage; // goes to "settings.account"
    std::function<void()> recheck;         // AuthController::check with silent set
    std::function<void()> logout;          // confirmLogout
};
void populateAccountMenu(QMenu *menu, const AccountMenuActions &menuActions);

class SidebarColumn;

class AppSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 232;
    static constexpr int kCollapsedWidth = 72;
    static constexpr int kAnimationMs = 160;

    explicit AppSidebar(QWidget *parent = nullptr);
    ~AppSidebar() override;

    void setInputs(const SidebarInputs &inputs);
    const SidebarInputs &inputs() const { return m_inputs; }
    // Fill the brand block's switcher menu and the account menu when they open.
    void setShopMenuBuilder(SidebarMenuBuilder builder);
    void setAccountMenuBuilder(SidebarMenuBuilder builder);

    int targetWidth() const;
    // The column's drawn width now (animating between the two widths).
    int visualWidth() const { return m_visualWidth; }
    // The width the shell's layout gives the sidebar now.
    int layoutWidth() const { return width(); }
    QVariantAnimation *widthAnimation() const { return m_anim; }
    // Ends a running width change at once.
    void finishAnimation();

    QWidget *column() const;
    QWidget *content() const { return m_content; }
    SidebarBrand *brand() const { return m_brand; }
    SidebarQuickJump *quickJump() const { return m_quick; }
    QList<SidebarNavRow *> rows() const { return m_rows; }
    SidebarNavRow *rowFor(const QString &groupKey) const;
    QToolButton *expandButton() const { return m_expand; }
    SidebarAccountBlock *accountBlock() const { return m_account; }

Q_SIGNALS:
    void groupChosen(const QString &groupKey);
    void quickJumpRequested();
    void collapseToggleRequested();

protected:
    bool event(QEvent *event) override;
    // ↑ and ↓ move between the quick-jump control, the rows, the expand button and the account
    // block.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildRows();
    // What ↑ and ↓ move between, top to bottom: the shown and enabled ones that take the focus.
    QList<QWidget *> arrowStops() const;
    void applyCollapsed(bool animate);
    void setVisualWidth(int width);
    void syncColumn();
    QWidget *host();

    SidebarInputs m_inputs;
    bool m_hasInputs = false;
    QPointer<SidebarColumn> m_column;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    SidebarBrand *m_brand;
    SidebarQuickJump *m_quick;
    QScrollArea *m_scroll;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QList<SidebarNavRow *> m_rows;
    QToolButton *m_expand;
    SidebarAccountBlock *m_account;
    QVariantAnimation *m_anim;
    int m_visualWidth = kExpandedWidth;
};

} // namespace tovalia
