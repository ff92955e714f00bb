#include "screens/shell_view.h"

#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/workspace_controller.h"
#include "pages/shared_quota.h"
#include "screens/setup_wizard.h"
#include "screens/shell_pages.h"
#include "screens/shell_state.h"
#include "theme/theme_manager.h"
#include "widgets/app_update.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_scope.h"
#include "widgets/migration_banner.h"
#include "widgets/shell_banner.h"
#include "widgets/shell_fade.h"
#include "widgets/shell_fallback_subnav.h"
#include "widgets/shell_header_host.h"
#include "widgets/sidebar_icons.h"
#include "widgets/shell_nav_list.h"

#include <QCoreApplication>
#include <QHBoxLayout>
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

QString uiText(const char *text) { return QCoreApplication::translate("HomeShell", text); }

// A plain area painted in one colour of the theme.
class Fill : public QWidget {
public:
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
        p.fillRect(rect(), QColor(0, 0, 0, 82));
    }
    void mousePressEvent(QMouseEvent *) override { m_onClick(); }

private:
    std::function<void()> m_onClick;
};

} // namespace

InnerShellView::InnerShellView(InnerShellState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    QPointer<InnerShellState> st(state);
    m_pages = std::make_unique<ShellPageTable>(ShellPageInputs{state->auth(), state->ws(), state->notifier(),
                                                               [st](const QString &id) {
                                                                   if (st)
                                                                       st->go(id);
                                                               }});

    // The content: the tab strip's place, the banners and the page area.
    m_content = new Fill([] { return currentTokens().canvas; }, this);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_tabStripSlot = new QWidget(m_content);
    m_tabStripSlot->hide(); // the Official Account tab strip comes with the switcher
    content->addWidget(m_tabStripSlot);
    m_bannerBox = new QWidget(m_content);
    m_bannerLayout = new QVBoxLayout(m_bannerBox);
    m_bannerLayout->setContentsMargins(0, 0, 0, 0);
    m_bannerLayout->setSpacing(0);
    content->addWidget(m_bannerBox);
    m_pageArea = new QWidget(m_content);
    m_pageAreaLayout = new QVBoxLayout(m_pageArea);
    m_pageAreaLayout->setContentsMargins(0, 0, 0, 0);
    m_pageAreaLayout->setSpacing(0);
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
    stack->setContentsMargins(0, 0, 0, 0);
    m_wide = new QWidget(this);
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
    m_menuButton = iconButton(kitIcon(KitIcon::menu), uiText("選單"), 22, m_appBar);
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

    m_sidebar = new ShellNavList(this);

    // ⌘K / Ctrl+K and ⌘n / Ctrl+n, answered while the wide layout has the focus.
    const Qt::KeyboardModifier mods[2] = {Qt::ControlModifier, Qt::MetaModifier};
    for (int m = 0; m < 2; ++m) {
        m_paletteKeys[m] = new QShortcut(QKeySequence(QKeyCombination(mods[m], Qt::Key_K)), m_wide);
        m_paletteKeys[m]->setContext(Qt::WidgetWithChildrenShortcut);
        connect(m_paletteKeys[m], &QShortcut::activated, this, &InnerShellView::openPalette);
    }
    for (int n = 1; n <= kMaxGroupShortcuts; ++n)
        for (int m = 0; m < 2; ++m) {
            auto *sc = new QShortcut(QKeySequence(QKeyCombination(mods[m], Qt::Key(Qt::Key_0 + n))), m_wide);
            sc->setContext(Qt::WidgetWithChildrenShortcut);
            connect(sc, &QShortcut::activated, this, [this, n] { onGroupShortcut(n - 1); });
            m_groupKeys << sc;
        }

    connect(state, &InnerShellState::viewChanged, this, &InnerShellView::refresh);
    connect(state, &InnerShellState::setupWizardRequested, this, [this](const QString &shop) {
        if (m_state)
            openSetupWizard(this, m_state->ws(), shop, false);
    });
    refresh();
}

InnerShellView::~InnerShellView() = default;

QWidget *InnerShellView::pageView() const { return m_pages->view(); }

QList<QWidget *> InnerShellView::banners() const
{
    QList<QWidget *> list;
    for (int i = 0; i < m_bannerLayout->count(); ++i)
        if (QWidget *w = m_bannerLayout->itemAt(i)->widget())
            list << w;
    return list;
}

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
bool InnerShellView::drawerOpen() const { return !m_drawer->isHidden(); }

void InnerShellView::openDrawer()
{
    if (m_layout.kind != ShellLayoutKind::narrow)
        return;
    placeDrawer();
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
}

void InnerShellView::closeDrawer()
{
    m_scrim->hide();
    m_drawer->hide();
}

void InnerShellView::placeDrawer()
{
    m_scrim->setGeometry(rect());
    m_drawer->setGeometry(0, 0, kDrawerWidth, height());
}

void InnerShellView::openPalette() { Q_EMIT paletteRequested(); }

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
    placeDrawer();
    refresh();
}

void InnerShellView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_layout.kind == ShellLayoutKind::wide)
        m_wide->setFocus();
}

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
    ShellLayout layout = shellLayoutFor(width(), phoneLayout(), sidebarCollapsed());
    if (layout.kind == ShellLayoutKind::phone) // the phone layout lives in the phone shell
        layout = shellLayoutFor(width(), false, sidebarCollapsed());
    const NavView view = state->nav();
    const NavEntry &entry = state->resolveCurrent();
    const QHash<QString, int> badges = state->badges();

    // 4. Banners.
    refreshBanners();

    // 5. The page area: the page of the entry, faded in when the page changes.
    if (m_pages->show(entry, m_pageArea)) {
        m_pageAreaLayout->addWidget(m_pages->view(), 1);
        m_pages->view()->show();
        m_fade->play();
    }
    m_scope->setCurrentEntryId(entry.id);
    m_scope->setGroupIcon(navIcon(headerIconFor(entry)));
    m_scope->setItems(subNavItemsFor(view, entry, badges));

    // 8. Keyboard bindings, then the layout itself.
    applyLayout(layout);
    refreshShortcuts(layout.shortcuts ? groupShortcutCount(view) : 0);

    // The sidebar (the drawer's in the narrow layout).
    const bool narrow = layout.kind == ShellLayoutKind::narrow;
    ShellSidebarInputs in;
    in.currentId = entry.id;
    QPointer<InnerShellState> st(state);
    in.onGroup = [this, st, narrow](const QString &key) {
        if (narrow)
            closeDrawer();
        if (st)
            st->goGroup(key);
    };
    in.badges = badges;
    in.collapsed = !narrow && layout.sidebarCollapsed;
    if (!narrow && layout.sidebarToggle)
        in.onToggle = [this] {
            setSidebarCollapsed(!sidebarCollapsed());
            refresh();
        };
    in.onQuickJump = [this, narrow] {
        if (narrow)
            closeDrawer();
        openPalette();
    };
    in.productTitle = QString::fromLatin1(kProductTitle);
    in.shopName = shellShopName(*auth, ws);
    in.view = view;
    if (CrossOaWatcher *cross = state->cross()) {
        in.otherTotal = cross->otherTotal();
        in.pulseTotal = cross->pulseTotal();
    }
    m_sidebar->setInputs(in);

    // The narrow layout's app bar.
    m_appBarTitle->setText(entry.title);
    m_appBarSubtitle->setText(tovalia::appBarSubtitle(*auth, ws));
    const int total = menuBadgeTotal(badges, in.otherTotal);
    m_menuBadge->setCount(total);
    m_menuBadge->setVisible(total > 0);
}

void InnerShellView::applyLayout(const ShellLayout &layout)
{
    const bool kindChanged = !m_layoutApplied || layout.kind != m_layout.kind;
    m_layout = layout;
    m_layoutApplied = true;
    if (!kindChanged)
        return;
    auto *stack = static_cast<QStackedLayout *>(this->layout());
    if (layout.kind == ShellLayoutKind::narrow) {
        m_narrowLayout->addWidget(m_content, 1);
        m_sidebar->setParent(m_drawer);
        m_drawer->layout()->addWidget(m_sidebar);
        m_sidebar->show();
        stack->setCurrentWidget(m_narrow);
    } else {
        closeDrawer();
        auto *row = static_cast<QHBoxLayout *>(m_wide->layout());
        row->addWidget(m_sidebar);
        row->addWidget(m_content, 1);
        m_sidebar->show();
        stack->setCurrentWidget(m_wide);
        m_wide->setFocus();
    }
    m_content->show();
}

void InnerShellView::refreshShortcuts(int groupCount)
{
    const bool bound = m_layout.shortcuts;
    for (QShortcut *sc : m_paletteKeys)
        sc->setEnabled(bound);
    for (int i = 0; i < m_groupKeys.size(); ++i)
        m_groupKeys[i]->setEnabled(bound && i / 2 < groupCount);
}

void InnerShellView::refreshBanners()
{
    AuthController *auth = m_state->auth();
    WorkspaceController *ws = m_state->ws();
    const QList<ShellBannerKind> kinds = shellBannersFor(*auth, ws);
    const QString accountShop = auth->status() ? auth->status()->shopName : QString();
    QString key;
    for (ShellBannerKind kind : kinds) {
        key += QString::number(int(kind)) + u'\x1f';
        if (kind == ShellBannerKind::migrationResume)
            key += accountShop;
        else if (kind == ShellBannerKind::offline)
            key += offlineBannerText(*auth) + (auth->checking() ? u"…"_s : QString());
        else
            key += updateBannerText(*auth);
        key += u'\x1e';
    }
    if (key == m_bannerKey)
        return;
    m_bannerKey = key;
    while (QLayoutItem *old = m_bannerLayout->takeAt(0)) {
        if (QWidget *w = old->widget()) {
            w->hide();
            w->deleteLater(); // its button's click may still be running
        }
        delete old;
    }
    QPointer<AuthController> authRef(auth);
    for (ShellBannerKind kind : kinds) {
        QWidget *banner = nullptr;
        switch (kind) {
        case ShellBannerKind::migrationResume:
            banner = new MigrationResumeBanner(ws, accountShop, m_bannerBox);
            break;
        case ShellBannerKind::offline: {
            QPushButton *retry = textButton(uiText("重試"));
            retry->setEnabled(!auth->checking());
            connect(retry, &QPushButton::clicked, this, [authRef] {
                if (authRef)
                    authRef->checkInBackground(true);
            });
            banner = new ShellBanner(kitIcon(KitIcon::cloud), offlineBannerText(*auth),
                                     [](const AppTheme &t) { return t.tokens.warning; }, retry, m_bannerBox);
            break;
        }
        case ShellBannerKind::update: {
            QPushButton *update = textButton(uiText("立即更新"));
            connect(update, &QPushButton::clicked, this, [this, authRef] {
                if (authRef)
                    launchAppUpdate(this, authRef);
            });
            banner = new ShellBanner(shellIcon(ShellIcon::systemUpdate), updateBannerText(*auth),
                                     [](const AppTheme &t) { return t.scheme.primary; }, update, m_bannerBox);
            break;
        }
        }
        m_bannerLayout->addWidget(banner);
    }
}

InnerShellState *InnerShellView::state() const { return m_state.data(); }

} // namespace tovalia
