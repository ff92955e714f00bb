// The inner shell on screen: the wide layout (sidebar beside the content), the narrow one (an app
// bar and a drawer holding the same sidebar) or, on phones, the phone shell with bottom tabs; the
// Official Account tab strip, the banners, the page area with its fallback sub-navigation, its
// fade and the shell scope the pages read, the command palette and the keyboard shortcuts.
#pragma once

#include "screens/shell_layout.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QMenu;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class AppSidebar;
class CommandPalette;
class CountBadge;
class InnerShellState;
class KitText;
class MobileShell;
class OaSwitcherModel;
class OaTabsBar;
class ShellFadeIn;
class ShellFallbackSubNav;
class ShellPageTable;
class ShellScope;

class InnerShellView : public QWidget {
    Q_OBJECT
public:
    explicit InnerShellView(InnerShellState *state, QWidget *parent = nullptr);
    ~InnerShellView() override;

    InnerShellState *state() const;
    ShellLayout currentLayout() const { return m_layout; }
    ShellScope *scope() const { return m_scope; }
    QWidget *pageView() const;
    ShellFadeIn *fade() const { return m_fade; }
    ShellFallbackSubNav *fallbackSubNav() const { return m_fallback; }
    // The one sidebar: beside the content in the wide layout, in the drawer in the narrow one.
    AppSidebar *sidebar() const { return m_sidebar; }
    // The Official Account tab strip, while shown.
    OaTabsBar *tabStrip() const;
    // The phone shell, once the phone layout has been shown.
    MobileShell *mobileShell() const { return m_phone; }
    // The open command palette, or none.
    CommandPalette *palette() const;
    // The banners shown now, in order.
    QList<QWidget *> banners() const;
    // The key sequences bound now.
    QList<QKeySequence> boundShortcuts() const;
    // Runs the binding of a key sequence, as the keyboard does; false when it is not bound.
    bool triggerShortcut(const QKeySequence &keys);
    // The narrow layout's menu badge text ("" when hidden), title and subtitle.
    QString menuBadgeText() const;
    QString appBarTitle() const;
    QString appBarSubtitle() const;
    bool drawerOpen() const;
    void openDrawer();
    void closeDrawer();

    // Opens the command palette with the member's entries, the shell's actions and the badges as
    // they are now (nothing when one is open already).
    void openPalette();

    // Rebuilds from the state (also on every change it announces).
    void refresh();

Q_SIGNALS:
    // ⌘K / Ctrl+K or the quick-jump control opened the command palette.
    void paletteRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout(const ShellLayout &layout);
    void refreshBanners();
    void refreshShortcuts(int groupCount);
    void refreshSidebar(const ShellLayout &layout, const QString &currentId, const QHash<QString, int> &badges);
    void refreshTabStrip();
    void refreshPhone(const QHash<QString, int> &badges);
    QWidget *buildPhonePage(MobileTab tab, QWidget *parent);
    void placeDrawer();
    void onGroupShortcut(int index);
    // The switcher model of now, from the sign-in and the workspace controller.
    OaSwitcherModel switcherModel() const;
    void fillShopMenu(QMenu *menu);
    void fillAccountMenu(QMenu *menu);
    void selectWorkspace(const QString &id);
    void addAccount();
    void confirmLogout();

    QPointer<InnerShellState> m_state;
    ShellLayout m_layout;
    bool m_layoutApplied = false;

    // Wide: sidebar | content. Narrow: app bar over content, drawer above both.
    QWidget *m_wide = nullptr;
    QWidget *m_narrow = nullptr;
    QVBoxLayout *m_narrowLayout = nullptr;
    QWidget *m_appBar = nullptr;
    QToolButton *m_menuButton = nullptr;
    CountBadge *m_menuBadge = nullptr;
    KitText *m_appBarTitle = nullptr;
    KitText *m_appBarSubtitle = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_drawer = nullptr;
    QPointer<QWidget> m_focusBeforeDrawer; // gets the focus back when the drawer closes
    AppSidebar *m_sidebar = nullptr;
    MobileShell *m_phone = nullptr;
    QPointer<CommandPalette> m_palette;

    QWidget *m_content = nullptr;
    QWidget *m_tabStripSlot = nullptr;
    QPointer<OaTabsBar> m_tabs;
    QWidget *m_bannerBox = nullptr;
    QVBoxLayout *m_bannerLayout = nullptr;
    QString m_bannerKey;
    QWidget *m_pageArea = nullptr;
    QVBoxLayout *m_pageAreaLayout = nullptr;
    ShellScope *m_scope = nullptr;
    ShellFallbackSubNav *m_fallback = nullptr;
    ShellFadeIn *m_fade = nullptr;
    std::unique_ptr<ShellPageTable> m_pages;

    QShortcut *m_paletteKeys[2] = {};
    QList<QShortcut *> m_groupKeys; // Ctrl+n and Meta+n for n = 1 … 9
};

} // namespace tovalia
