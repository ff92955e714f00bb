/*
 * Shows one workspace's shell and sends the user's choices back to its InnerShellState. A choice
 * calls go, goGroup or onMobileTab on the state; the state answers with viewChanged, and refresh
 * then reads the navigation, badges and names anew instead of keeping copies. The desktop widgets
 * are built once, and the content area and the sidebar are single instances that move between the
 * wide and narrow layouts, while the phone shell is created at the first phone refresh and fills
 * itself with its own pages. The state can end or vanish before the view does, so handlers test it
 * before use.
 */
#include "screens/shell_view.h"

#include "core/memory_release.h"
#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/notification_watcher.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/ui_prefs.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "mobile/mobile_bookings_page.h"
#include "mobile/mobile_more_page.h"
#include "mobile/mobile_shell.h"
#include "mobile/mobile_today_page.h"
#include "pages/inbox/inbox_page.h"
#include "screens/setup_wizard.h"
#include "screens/shell_pages.h"
#include "screens/shell_state.h"
#include "theme/fixed_colors.h"
#include "theme/theme_manager.h"
#include "widgets/shell/app_update.h"
#include "widgets/shell/command_palette.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/shared_quota.h"
#include "widgets/common/shell_scope.h"
#include "widgets/shell/confirm_logout.h"
#include "widgets/shell/create_oa_dialog.h"
#include "widgets/setup/migration_banner.h"
#include "widgets/shell/oa_switcher.h"
#include "widgets/shell/oa_switcher_picker.h"
#include "widgets/shell/oa_tabs.h"
#include "widgets/shell/shell_banner.h"
#include "widgets/shell/shell_fade.h"
#include "widgets/shell/shell_fallback_subnav.h"
#include "widgets/shell/shell_header_host.h"
#include "widgets/shell/sidebar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"HomeShell"};

// A plain area painted in one colour of the theme.
class Fill : public QWidget {
public:
    // The colour is a function, not a value: it is called at every paint, so a repaint after a
    // theme change picks up the new colour without anyone setting it.
    Fill(std::function<QColor()> color, QWidget *parent) : QWidget(parent), m_color(std::move(color)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_color());
    }

private:
    std::function<QColor()> m_color;
};

// The scrim behind the open drawer: a click closes the drawer.
class Scrim : public QWidget {
public:
    Scrim(std::function<void()> onClick, QWidget *parent) : QWidget(parent), m_onClick(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(fixed::kDrawerScrim));
    }
    // Acts on the press, not the release. The event stays accepted because the base handler is not
    // called, so the click does not also reach what lies under the scrim.
    void mousePressEvent(QMouseEvent *) override { m_onClick(); }

private:
    std::function<void()> m_onClick;
};

} // namespace

// Builds the widgets without deciding on a layout: the content and the sidebar start hidden and
// outside both layouts, and the refresh at the end places them. That call has to stay last, since
// it touches nearly every member set before it.
InnerShellView::InnerShellView(InnerShellState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    // The callbacks below hold this guarded pointer instead of the raw state, so a page that
    // navigates after the state has been destroyed does nothing.
    QPointer<InnerShellState> st(state);
    m_pages = std::make_unique<ShellPageTable>(ShellPageInputs{state->auth(), state->ws(), state->notifier(),
                                                               [st](const QString &id) {
                                                                   if (st)
                                                                       st->go(id);
                                                               }});

    // The content: the tab strip's place, the banners and the page area.
    m_content = new Fill([] { return currentTokens().canvas; }, this);
    ToastHost::install(m_content); // the pages' toasts stay inside the content area
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_tabStripSlot = new QWidget(m_content);
    auto *tabStrip = new QVBoxLayout(m_tabStripSlot);
    tabStrip->setContentsMargins(0, 0, 0, 0);
    m_tabStripSlot->hide(); // only in the tab mode with two or more workspaces
    content->addWidget(m_tabStripSlot);
    // The banner box must stay the second item of the content layout, after the tab strip's slot:
    // applyLayout puts it back at index 1 when it returns from the phone shell.
    m_bannerBox = new QWidget(m_content);
    m_bannerLayout = new QVBoxLayout(m_bannerBox);
    m_bannerLayout->setContentsMargins(0, 0, 0, 0);
    m_bannerLayout->setSpacing(0);
    content->addWidget(m_bannerBox);
    m_pageArea = new QWidget(m_content);
    m_pageAreaLayout = new QVBoxLayout(m_pageArea);
    m_pageAreaLayout->setContentsMargins(0, 0, 0, 0);
    m_pageAreaLayout->setSpacing(0);
    // Only the page area has a stretch factor, so it takes all height that the tab strip and the
    // banners leave.
    content->addWidget(m_pageArea, 1);
    // The shared AI quota reaches every page below the content.
    SharedQuotaScope::install(m_content, state->sharedQuota());

    m_scope = new ShellScope(this);
    m_scope->setGo([st](const QString &id) {
        if (st)
            st->go(id);
    });
    m_scope->setHeaderHost(state->headerHost());
    m_scope->install(m_pageArea);
    m_fallback = new ShellFallbackSubNav(m_scope, state->headerHost(), m_pageArea);
    m_pageAreaLayout->addWidget(m_fallback);
    m_fade = new ShellFadeIn(m_pageArea);

    // The two layouts.
    auto *stack = new QStackedLayout(this);
    // The stack holds the wide layout first and the narrow one second; refreshPhone adds the phone
    // shell later. applyLayout picks the current one by widget, not by index.
    stack->setContentsMargins(0, 0, 0, 0);
    m_wide = new QWidget(this);
    // The container itself must be able to hold the focus: the shortcuts below answer only while
    // the focus is on it or on one of its children, and a page need not have a focusable control.
    m_wide->setFocusPolicy(Qt::StrongFocus);
    auto *wide = new QHBoxLayout(m_wide);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(0);
    stack->addWidget(m_wide);
    m_narrow = new QWidget(this);
    m_narrowLayout = new QVBoxLayout(m_narrow);
    m_narrowLayout->setContentsMargins(0, 0, 0, 0);
    m_narrowLayout->setSpacing(0);
    stack->addWidget(m_narrow);

    // The narrow layout's app bar: the menu button with its badge, the title and the shop.
    m_appBar = new Fill([] { return currentScheme().surface; }, m_narrow);
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 6, 16, 6);
    bar->setSpacing(8);
    m_menuButton = iconButton(lineIcon(Icon::menu), uiText("選單"), 22, m_appBar);
    m_menuButton->setObjectName(u"menuButton"_s);
    connect(m_menuButton, &QToolButton::clicked, this, &InnerShellView::openDrawer);
    bar->addWidget(m_menuButton);
    m_menuBadge = new CountBadge(0, m_appBar);
    m_menuBadge->hide();
    bar->addWidget(m_menuBadge, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_appBarTitle = new KitText({}, textStyle(TextRole::titleMedium).withWeight(700), m_appBar);
    m_appBarTitle->setMaxLines(1);
    titles->addWidget(m_appBarTitle);
    m_appBarSubtitle = new KitText({}, textStyle(TextRole::bodySmall), m_appBar);
    m_appBarSubtitle->setMaxLines(1);
    m_appBarSubtitle->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    titles->addWidget(m_appBarSubtitle);
    bar->addLayout(titles, 1);
    m_narrowLayout->addWidget(m_appBar);

    // The drawer and its scrim float above both layouts.
    m_scrim = new Scrim([this] { closeDrawer(); }, this);
    m_scrim->hide();
    m_drawer = new Fill([] { return currentTokens().sidebar; }, this);
    auto *drawer = new QVBoxLayout(m_drawer);
    drawer->setContentsMargins(0, 0, 0, 0);
    m_drawer->hide();
    m_drawer->installEventFilter(this); // Esc inside the drawer closes it

    // The sidebar: its choices go to the shell; its menus are filled when they open.
    m_sidebar = new AppSidebar(this);
    // Closing the drawer first is harmless in the wide layout, where the drawer is hidden and
    // closeDrawer returns at once.
    connect(m_sidebar, &AppSidebar::groupChosen, this, [this](const QString &key) {
        closeDrawer();
        if (m_state)
            m_state->goGroup(key);
    });
    connect(m_sidebar, &AppSidebar::quickJumpRequested, this, [this] {
        // The drawer closes first so that its focus is handed back before the palette opens, not
        // after.
        closeDrawer();
        openPalette();
    });
    connect(m_sidebar, &AppSidebar::collapseToggleRequested, this, [this] {
        if (!m_layout.sidebarToggle)
            return;
        // The width has not changed, so no resize event will follow; the explicit refresh is what
        // makes the new collapse setting visible.
        setSidebarCollapsed(!sidebarCollapsed());
        refresh();
    });
    m_sidebar->setShopMenuBuilder([this](QMenu *menu) { fillShopMenu(menu); });
    m_sidebar->setAccountMenuBuilder([this](QMenu *menu) { fillAccountMenu(menu); });
    // Both wait for a desktop layout to place them (the phone layout shows neither).
    m_sidebar->hide();
    m_content->hide();

    // ⌘K / Ctrl+K and ⌘n / Ctrl+n, answered while the wide layout has the focus.
    const Qt::KeyboardModifier mods[2] = {Qt::ControlModifier, Qt::MetaModifier};
    for (int m = 0; m < 2; ++m) {
        m_paletteKeys[m] = new QShortcut(QKeySequence(QKeyCombination(mods[m], Qt::Key_K)), m_wide);
        m_paletteKeys[m]->setContext(Qt::WidgetWithChildrenShortcut);
        connect(m_paletteKeys[m], &QShortcut::activated, this, &InnerShellView::openPalette);
    }
    // The list is filled in pairs, both modifiers of one digit next to each other: digit 1 has
    // indexes 0 and 1, digit 3 has 4 and 5. refreshShortcuts relies on this order to get from an
    // index back to its group.
    for (int n = 1; n <= kMaxGroupShortcuts; ++n)
        for (int m = 0; m < 2; ++m) {
            // The digit keys follow Key_0 in sequence, so n = 3 gives Key_3. This holds up to 9; a
            // larger kMaxGroupShortcuts would run into the key codes after the digits.
            auto *sc = new QShortcut(QKeySequence(QKeyCombination(mods[m], Qt::Key(Qt::Key_0 + n))), m_wide);
            sc->setContext(Qt::WidgetWithChildrenShortcut);
            connect(sc, &QShortcut::activated, this, [this, n] { onGroupShortcut(n - 1); });
            m_groupKeys << sc;
        }

    // The view is the receiver of both connections, so they end with it even when the state lives
    // on.
    connect(state, &InnerShellState::viewChanged, this, &InnerShellView::refresh);
    connect(state, &InnerShellState::setupWizardRequested, this, [this](const QString &shop) {
        if (m_state)
            openSetupWizard(this, m_state->ws(), shop, false);
    });
    // No layout has been applied yet, so this first call counts as a change of kind and puts the
    // content and the sidebar in their places. Later signals only have to update them.
    refresh();
}

InnerShellView::~InnerShellView() = default;

QWidget *InnerShellView::pageView() const { return m_pages->view(); }
OaTabsBar *InnerShellView::tabStrip() const { return m_tabs.data(); }
CommandPalette *InnerShellView::palette() const { return m_palette.data(); }

// Lists only the enabled bindings, palette keys first. With three groups in a layout that has
// shortcuts, that is 2 palette keys and 6 group keys, since each key comes with two modifiers.
QList<QKeySequence> InnerShellView::boundShortcuts() const
{
    QList<QKeySequence> keys;
    for (QShortcut *sc : m_paletteKeys)
        if (sc->isEnabled())
            keys << sc->key();
    for (QShortcut *sc : m_groupKeys)
        if (sc->isEnabled())
            keys << sc->key();
    return keys;
}

// Emits the shortcut's signal directly, so the focus rule of a real key press does not apply, but
// a disabled binding is still refused. Returns false when no enabled binding has these keys.
bool InnerShellView::triggerShortcut(const QKeySequence &keys)
{
    QList<QShortcut *> all(std::begin(m_paletteKeys), std::end(m_paletteKeys));
    all += m_groupKeys;
    for (QShortcut *sc : all)
        if (sc->isEnabled() && sc->key() == keys) {
            Q_EMIT sc->activated();
            return true;
        }
    return false;
}

QString InnerShellView::menuBadgeText() const { return m_menuBadge->isHidden() ? QString() : m_menuBadge->text(); }
QString InnerShellView::appBarTitle() const { return m_appBarTitle->text(); }
QString InnerShellView::appBarSubtitle() const { return m_appBarSubtitle->text(); }
// Asks for the drawer's own hidden flag instead of isVisible, so the answer does not depend on
// whether the window is on screen.
bool InnerShellView::drawerOpen() const { return !m_drawer->isHidden(); }

void InnerShellView::openDrawer()
{
    if (m_layout.kind != ShellLayoutKind::narrow)
        return;
    placeDrawer();
    QWidget *focus = window()->focusWidget();
    // Remembers where the focus was so that closeDrawer can return it. A widget inside the drawer
    // is not remembered, because it will be hidden by then; closing falls back to the menu button
    // instead.
    m_focusBeforeDrawer = focus && !m_drawer->isAncestorOf(focus) ? focus : nullptr;
    // The order of raising matters: the scrim goes above the layouts, then the drawer above the
    // scrim. The other way round the scrim would cover the drawer and take its clicks.
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
    // The drawer takes the focus: its first control that Tab reaches, else the drawer itself.
    QWidget *first = nullptr;
    // The focus chain is a ring through the whole window, so the walk stops when it is back at the
    // drawer, and the ancestor test skips widgets that lie outside it.
    for (QWidget *w = m_drawer->nextInFocusChain(); w && w != m_drawer; w = w->nextInFocusChain()) {
        if (m_drawer->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_drawer)
            && w->isEnabled()) {
            first = w;
            break;
        }
    }
    (first ? first : m_drawer)->setFocus(Qt::PopupFocusReason);
}

// Hides the drawer and gives the focus back, but only when the drawer had it or nothing has it
// now; a focus that already moved elsewhere is left alone. Calling it with the drawer closed does
// nothing.
void InnerShellView::closeDrawer()
{
    if (m_drawer->isHidden())
        return;
    // Read before hiding, because hiding a widget that contains the focus makes Qt move or clear
    // it, and the answer would be lost.
    QWidget *focus = window()->focusWidget();
    const bool hadFocus = focus && (focus == m_drawer || m_drawer->isAncestorOf(focus));
    m_scrim->hide();
    m_drawer->hide();
    if (hadFocus || !window()->focusWidget()) {
        // The remembered widget may have been deleted or hidden meanwhile, for example by a page
        // change. The menu button then takes its place, and if that is not visible either, the
        // focus is not set at all.
        QWidget *back = m_focusBeforeDrawer && m_focusBeforeDrawer->isVisible() ? m_focusBeforeDrawer.data()
                                                                                 : m_menuButton;
        if (back && back->isVisible())
            back->setFocus(Qt::PopupFocusReason);
    }
    m_focusBeforeDrawer = nullptr;
}

// Key presses that a control in the drawer does not use travel up to the drawer, so one filter on
// it catches Esc from any of them. Returning true stops the key there.
bool InnerShellView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_drawer && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeDrawer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void InnerShellView::placeDrawer()
{
    m_scrim->setGeometry(rect());
    m_drawer->setGeometry(0, 0, kDrawerWidth, height());
}

// The index counts from 0, so digit 1 asks for group 0. A position without an entry yields no id
// and the key does nothing.
void InnerShellView::onGroupShortcut(int index)
{
    if (!m_state)
        return;
    if (const std::optional<QString> id = m_state->nav().firstOf(index))
        m_state->go(*id);
}

void InnerShellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Done at every resize, before the layout test, because an open drawer has to follow the
    // window's height even when the layout stays the same.
    placeDrawer();
    // Only a new layout (phone, narrow, wide, or the sidebar's collapse at 1,100) changes what
    // the shell shows; any other width is the layouts' own business.
    if (!m_layoutApplied || shellLayoutFor(width(), isPhonePlatform(), sidebarCollapsed()) != m_layout)
        refresh();
}

// Gives the wide container the focus each time the view appears, so that the keyboard shortcuts
// answer without a click first.
void InnerShellView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_layout.kind == ShellLayoutKind::wide)
        m_wide->setFocus();
}

// Brings the whole view in line with the state and may be called at any time, also when nothing
// changed. An ended state is skipped because its controllers are already disposed. The steps
// depend on each other: a layout is stored by applyLayout before the shortcuts read it, and the
// sidebar gets its inputs before the menu badge adds them up.
void InnerShellView::refresh()
{
    if (!m_state || !m_state->mounted())
        return;
    InnerShellState *state = m_state;
    AuthController *auth = state->auth();
    WorkspaceController *ws = state->ws();
    if (!auth)
        return;

    // 1–3. Width, the member's entries, the current entry and the badges.
    setPhoneLayout(isPhonePlatform());
    const ShellLayout layout = shellLayoutFor(width(), phoneLayout(), sidebarCollapsed());
    const NavView view = state->nav();
    // May fall back to "dashboard.home" when the current entry is no longer visible. That happens
    // without a signal, so it does not start another refresh from inside this one.
    const NavEntry &entry = state->resolveCurrent();
    const QHash<QString, int> badges = state->badges();

    // 4. Banners.
    refreshBanners();

    // 9. The phone layout: the phone shell with its own pages, none of the desktop frame.
    if (layout.kind == ShellLayoutKind::phone) {
        // Comes before applyLayout because it creates the phone shell that applyLayout makes
        // current; the other way round the first pass would show the narrow page.
        refreshPhone(badges);
        applyLayout(layout);
        refreshShortcuts(0);
        return;
    }

    // 5. The page area: the page of the entry, faded in when the page changes.
    if (m_pages->show(entry, m_pageArea)) {
        // The page table returns true only when the view has to be placed. A widget added to a
        // parent that is already visible stays hidden until it is shown, hence the explicit show.
        m_pageAreaLayout->addWidget(m_pages->view(), 1);
        m_pages->view()->show();
        m_fade->play();
        // What the page before left behind (its pictures, its lists' reads) goes back to the
        // system once the new one has settled.
        releaseFreedMemorySoon();
    }
    m_scope->setCurrentEntryId(entry.id);
    m_scope->setGroupIcon(navIcon(headerIconFor(entry)));
    m_scope->setItems(subNavItemsFor(view, entry, badges));

    // 6. The Official Account tab strip.
    refreshTabStrip();

    // 8. Keyboard bindings, then the layout itself.
    applyLayout(layout);
    refreshShortcuts(layout.shortcuts ? groupShortcutCount(view) : 0);

    // The sidebar (the drawer's in the narrow layout).
    refreshSidebar(layout, entry.id, badges);

    // The narrow layout's app bar.
    m_appBarTitle->setText(entry.title);
    // The namespace is needed: the member function of the same name would otherwise hide the free
    // function called here.
    m_appBarSubtitle->setText(tovalia::appBarSubtitle(*auth, ws));
    // Takes the other workspaces' unread count from the inputs refreshSidebar has just set, so the
    // menu badge and the sidebar show the same number. A total of 0 hides the badge.
    const int total = menuBadgeTotal(badges, m_sidebar->inputs().otherUnread);
    m_menuBadge->setCount(total);
    m_menuBadge->setVisible(total > 0);
}

// Collects a complete set of inputs and hands it over in one call. Without a cross-account watcher
// the unread and pulse counts keep the defaults of SidebarInputs.
void InnerShellView::refreshSidebar(const ShellLayout &layout, const QString &currentId,
                                    const QHash<QString, int> &badges)
{
    InnerShellState *state = m_state;
    AuthController *auth = state->auth();
    WorkspaceController *ws = state->ws();
    const bool narrow = layout.kind == ShellLayoutKind::narrow;

    SidebarInputs in;
    in.currentId = currentId;
    in.badges = badges;
    // The drawer shows the sidebar expanded and without the toggle.
    in.collapsed = !narrow && layout.sidebarCollapsed;
    in.canToggle = !narrow && layout.sidebarToggle;
    in.account = SidebarAccount::of(*auth, ws);
    in.productTitle = QString::fromLatin1(kProductTitle);
    in.shopName = shellShopName(*auth, ws);
    in.view = state->nav();
    if (CrossOaWatcher *cross = state->cross()) {
        in.otherUnread = cross->otherTotal();
        in.otherPulse = cross->pulseTotal();
    }
    m_sidebar->setInputs(in);
}

OaSwitcherModel InnerShellView::switcherModel() const
{
    AuthController *auth = m_state->auth();
    WorkspaceController *ws = m_state->ws();
    // Without a workspace controller the model gets no shop name and treats the member as not an
    // owner.
    return OaSwitcherModel::of(*auth, ws ? ws->shopDisplayName() : std::nullopt, ws && ws->isOwner());
}

// Creates, updates or removes the tab bar. An existing bar gets new entries instead of being
// rebuilt; once it is no longer wanted the pointer is cleared at once, so a later refresh builds a
// fresh one even if the old object still waits for deletion. Missing preferences or a missing
// watcher count as not shown.
void InnerShellView::refreshTabStrip()
{
    AuthController *auth = m_state->auth();
    UiPrefs *prefs = m_state->prefs();
    CrossOaWatcher *cross = m_state->cross();
    const bool shown = prefs && cross && showsTabStrip(prefs->oaSwitchMode(), int(auth->workspaces().size()));
    if (!shown) {
        if (m_tabs) {
            m_tabs->hide();
            m_tabs->deleteLater(); // its tab's click may still be running
            m_tabs = nullptr;
        }
        m_tabStripSlot->hide();
        return;
    }
    const OaSwitcherModel model = switcherModel();
    WorkspaceController *ws = m_state->ws();
    const QList<OaTabEntry> entries =
        oaTabEntries(model, ws ? ws->shopDisplayName() : std::nullopt, ws ? ws->cloud() : std::nullopt, *cross);
    if (m_tabs) {
        m_tabs->setEntries(entries, model.addState());
    } else {
        m_tabs = new OaTabsBar(entries, model.addState(), m_state->network(), m_tabStripSlot);
        m_tabs->setObjectName(u"oaTabs"_s);
        connect(m_tabs, &OaTabsBar::workspaceSelected, this, &InnerShellView::selectWorkspace);
        connect(m_tabs, &OaTabsBar::addRequested, this, &InnerShellView::addAccount);
        m_tabStripSlot->layout()->addWidget(m_tabs);
    }
    m_tabStripSlot->show();
}

// Creates the phone shell once and updates it on later calls. The banner box moves into it only
// while its parent is still the content area, so repeated refreshes do not move it again.
void InnerShellView::refreshPhone(const QHash<QString, int> &badges)
{
    InnerShellState *state = m_state;
    QPointer<CrossOaWatcher> crossRef(state->cross());
    if (!m_phone) {
        m_phone = new MobileShell([this](MobileTab tab, QWidget *parent) { return buildPhonePage(tab, parent); },
                                  this);
        m_phone->setObjectName(u"mobileShell"_s);
        SharedQuotaScope::install(m_phone, state->sharedQuota());
        // The cast holds because the constructor gave this view a QStackedLayout; applyLayout
        // depends on the same fact.
        static_cast<QStackedLayout *>(layout())->addWidget(m_phone);
        connect(m_phone, &MobileShell::tabChosen, this, [this](MobileTab tab) {
            if (m_state)
                m_state->onMobileTab(tab);
        });
        SharedFlag &thread = OpenRequests::phoneThreadOpen();
        connect(&thread, &SharedFlag::changed, m_phone,
                [this] { m_phone->setThreadOpen(OpenRequests::phoneThreadOpen().value()); });
        // The signal reports changes only, so the value the flag has now must be passed on by
        // hand; a thread already open would otherwise go unnoticed.
        m_phone->setThreadOpen(thread.value());
    }
    // The banners stand above the phone pages.
    if (m_bannerBox->parentWidget() == m_content)
        m_phone->setHeaderViews({m_bannerBox});

    m_phone->setTabs(mobileTabsFor(state->nav()));
    // The entry badges are copied into the function and stay as they were at this refresh, with a
    // missing entry counting as 0. The other workspaces' total is read at each call, through a
    // guarded pointer because the watcher may be gone by then. It has to be set before the current
    // tab.
    m_phone->setBadgeFunction([badges, crossRef](MobileTab tab) {
        switch (tab) {
        case MobileTab::Today:
            return 0;
        case MobileTab::Inbox:
            return badges.value(u"inbox.all"_s, 0);
        case MobileTab::Bookings:
            return badges.value(u"bookings.calendar"_s, 0);
        case MobileTab::Me:
            return crossRef ? crossRef->otherTotal() : 0;
        }
        return 0;
    });
    // Also reads the badges again.
    m_phone->setCurrentTab(state->tab());
}

// Called by the phone shell when it needs a tab's page. The result is null when the state is gone
// or the tab is unknown, so the caller must be ready for that.
QWidget *InnerShellView::buildPhonePage(MobileTab tab, QWidget *parent)
{
    if (!m_state)
        return nullptr;
    InnerShellState *state = m_state;
    AuthController *auth = state->auth();
    WorkspaceController *ws = state->ws();
    CrossOaWatcher *cross = state->cross();
    switch (tab) {
    case MobileTab::Inbox:
        return new InboxPage(ws, InboxSection::conversations, parent);
    case MobileTab::Me: {
        auto *page = new MobileMorePage(auth, ws, cross, parent);
        QPointer<AuthController> authRef(auth);
        QPointer<CrossOaWatcher> crossRef(cross);
        QPointer<WorkspaceController> wsRef(ws);
        QNetworkAccessManager *network = state->network();
        MobileMoreHooks hooks;
        // Runs on a later tap, when the sign-in or the workspace may have ended, so those objects
        // are held by guarded pointers. The network manager can stay a raw pointer because it
        // belongs to the process and outlives them.
        hooks.openShopPicker = [authRef, crossRef, wsRef, network](QWidget *context) {
            if (authRef)
                showMobileShopPicker(context, authRef, crossRef, wsRef, network);
        };
        page->setHooks(hooks);
        return page;
    }
    case MobileTab::Bookings:
        return new MobileBookingsPage(ws, parent);
    case MobileTab::Today: {
        QPointer<InnerShellState> stateRef(state);
        TodayNavigate navigate = [stateRef](const QString &entryId) {
            if (stateRef)
                stateRef->go(entryId);
        };
        // The shop switch only for an account with two or more workspaces, as the "我的" page offers it.
        TodayShopSwitch shopSwitch;
        // Decided while the page is being built: the page keeps its switch, or the lack of one,
        // even if the number of workspaces changes afterwards.
        if (auth && auth->workspaces().size() >= 2) {
            QPointer<AuthController> authRef(auth);
            QPointer<CrossOaWatcher> crossRef(cross);
            QPointer<WorkspaceController> wsRef(ws);
            QNetworkAccessManager *network = state->network();
            shopSwitch = [authRef, crossRef, wsRef, network](QWidget *context) {
                if (authRef)
                    showMobileShopPicker(context, authRef, crossRef, wsRef, network);
            };
        }
        return new MobileTodayPage(ws, std::move(navigate), ws ? ws->shopDisplayName() : std::nullopt,
                                   std::move(shopSwitch), parent);
    }
    }
    return nullptr;
}

// Stores the layout every time but moves widgets only when the kind changes. Collapsing the
// sidebar in the wide layout, for example, updates m_layout and nothing else here. Moving them at
// each refresh would also take the focus back to the wide container each time.
void InnerShellView::applyLayout(const ShellLayout &layout)
{
    const bool kindChanged = !m_layoutApplied || layout.kind != m_layout.kind;
    m_layout = layout;
    m_layoutApplied = true;
    if (!kindChanged)
        return;
    // Written with this-> because the parameter hides the method of the same name.
    auto *stack = static_cast<QStackedLayout *>(this->layout());
    if (layout.kind == ShellLayoutKind::phone) {
        closeDrawer();
        stack->setCurrentWidget(m_phone ? static_cast<QWidget *>(m_phone) : m_narrow);
        return;
    }
    // Back from the phone layout (only when the phone test changes): the banners return.
    if (m_bannerBox->parentWidget() != m_content)
        static_cast<QVBoxLayout *>(m_content->layout())->insertWidget(1, m_bannerBox);
    if (layout.kind == ShellLayoutKind::narrow) {
        // Adding the content to this layout takes it out of the wide one and gives it a new
        // parent, so no removal is needed first.
        m_narrowLayout->addWidget(m_content, 1);
        m_sidebar->setParent(m_drawer);
        m_drawer->layout()->addWidget(m_sidebar);
        // A change of parent hides a widget, so the sidebar must be shown again; it becomes
        // visible on screen only when the drawer opens.
        m_sidebar->show();
        stack->setCurrentWidget(m_narrow);
    } else {
        // Closed while the sidebar is still inside it, so that closeDrawer can see whether the
        // focus was in there.
        closeDrawer();
        auto *row = static_cast<QHBoxLayout *>(m_wide->layout());
        // Index 0 keeps the sidebar to the left of the content, even when the content is already
        // in the row.
        row->insertWidget(0, m_sidebar);
        row->addWidget(m_content, 1);
        m_sidebar->show();
        stack->setCurrentWidget(m_wide);
        m_wide->setFocus();
    }
    m_content->show();
}

// Reads the stored layout, so it must run after applyLayout. A layout without shortcuts switches
// off the palette keys too, whatever the group count is.
void InnerShellView::refreshShortcuts(int groupCount)
{
    const bool bound = m_layout.shortcuts;
    for (QShortcut *sc : m_paletteKeys)
        sc->setEnabled(bound);
    // Two bindings belong to each group, so i / 2 is the group's index. With a group count of 3,
    // indexes 0 to 5 give 0, 1 and 2 and are enabled; index 6 gives 3 and is disabled, which
    // leaves its keys free for others.
    for (int i = 0; i < m_groupKeys.size(); ++i)
        m_groupKeys[i]->setEnabled(bound && i / 2 < groupCount);
}

// Null once the state has been destroyed, so callers have to test it.
InnerShellState *InnerShellView::state() const { return m_state.data(); }

} // namespace tovalia

#include "moc_shell_view.cpp"
