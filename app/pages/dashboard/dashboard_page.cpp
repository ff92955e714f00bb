/*
 * Draws the shop's start page from what the account, the workspace, the notification watcher and
 * the setup loader currently report. The constructor builds a fixed frame (header, body, one
 * column), and rebuild() empties and refills that column. Signals from the workspace, the watcher
 * or the setup loader, and a change of width class, all lead back to rebuild(), so nothing kept
 * inside a card outlives a pass. The reload button and the pull gesture both go through
 * m_body->refresh(). Clicks on the cards leave through go(), openNotification() or openWizard().
 */
#include "pages/dashboard/dashboard_page.h"

#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/notification_watcher.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/dashboard/dashboard_rules.h"
#include "models/dashboard/dashboard_setup.h"
#include "models/workspace_scope.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/eyebrow_heading.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/stat_tile.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "widgets/shell/cloud_guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr int kContentWidth = 1180;

// Has no parent at first; the layout it is added to gives it one.
QWidget *gap(int height)
{
    auto *w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// Two cards side by side (11 : 9, of equal height) from `threshold`, else stacked.
QWidget *cardRow(QWidget *left, QWidget *right, int width, int threshold)
{
    auto *row = new QWidget;
    // Either card may be null, and the rule is told whether both exist, so a lone card need not
    // share its row.
    const bool beside = dashboardRowSideBySide(width, threshold, left && right);
    // The cast gives both branches of the conditional one common pointer type. Side by side at
    // width 860, the spacing leaves 844 pixels, which 11 : 9 splits into about 464 and 380.
    QBoxLayout *l = beside ? static_cast<QBoxLayout *>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    if (left)
        l->addWidget(left, beside ? 11 : 0);
    if (right)
        l->addWidget(right, beside ? 9 : 0);
    return row;
}

// Any target without a case of its own gets the forum icon, so a new kind of tile still draws.
Icon tileIcon(const QString &target)
{
    if (target == u"ai.misses"_s)
        return Icon::questionBubble;
    if (target == u"customers.list"_s)
        return Icon::people;
    return Icon::forum;
}

} // namespace

// Without a workspace, or with one that has no clock, the system clock steps in, because rebuild()
// reads m_clock unchecked.
DashboardPage::DashboardPage(AuthController *auth, WorkspaceController *ws, GoCallback go,
                             NotificationWatcher *notifier, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_ws(ws), m_go(std::move(go)), m_notifier(notifier),
      m_clock(ws && ws->clock() ? ws->clock() : SystemClock::instance())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_header = new PageHeader(u"工作台"_s);
    QPushButton *reload = outlinedButton(u"重新整理"_s);
    reload->setIcon(lineIcon(Icon::refresh));
    connect(reload, &QPushButton::clicked, this, &DashboardPage::refresh);
    m_header->setActions({reload});

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = new PageBody(m_header, {m_content}, kContentWidth);
    // m_setup is created further down. The lambda reads the member when it runs, so no refresh may
    // be started before the constructor gets there.
    m_body->setOnRefresh([this]() -> QCoro::Task<void> { return m_setup->refresh(); });
    new PullToRefresh(m_body, [this] { m_body->refresh(); });
    outer->addWidget(m_body);

    WorkspaceScope *scope = WorkspaceScope::of(ws);
    // Must exist before rebuild() runs below, which reads m_setup->facts() unchecked.
    m_setup = new DashboardSetupLoader(ws, scope ? scope->api() : nullptr, this);
    connect(m_setup, &DashboardSetupLoader::changed, this, &DashboardPage::rebuild);
    if (ws) {
        // The redraw does not wait for the load: it shows the setup facts known so far, and the
        // loader's own changed signal redraws the page later.
        connect(ws, &WorkspaceController::changed, this, [this] {
            m_setup->maybeLoad();
            rebuild();
        });
    }
    if (notifier)
        connect(notifier, &NotificationWatcher::changed, this, &DashboardPage::rebuild);
    // The first setup load waits for the first frame.
    QTimer::singleShot(0, m_setup, &DashboardSetupLoader::maybeLoad);
    rebuild();
}

DashboardPage::~DashboardPage() = default;

// The three accessors read QPointers, so they return null once the object has been destroyed.
AuthController *DashboardPage::auth() const { return m_auth.data(); }
WorkspaceController *DashboardPage::workspace() const { return m_ws.data(); }
NotificationWatcher *DashboardPage::notifier() const { return m_notifier.data(); }

void DashboardPage::go(const QString &entryId) const
{
    if (m_go)
        m_go(entryId);
}

void DashboardPage::refresh() { m_body->refresh(); }

// The notification's type alone decides the target. A type that maps to an empty entry id makes
// the click do nothing.
void DashboardPage::openNotification(const AppNotification &notification)
{
    const QString target = dashboardNotificationTarget(notification.type);
    if (!target.isEmpty())
        go(target);
}

// `upgrade` is false from the banner and the setup card and true from the cloud card. The shop
// name stays empty while no account status is known.
void DashboardPage::openWizard(bool upgrade)
{
    QString shop;
    if (m_auth && m_auth->status())
        shop = m_auth->status()->shopName;
    CloudGuard::openSetupWizard(this, m_ws, shop, upgrade);
}

// Counts the breakpoints reached: 700 gives 0, 740 gives 1, 800 gives 2, 900 gives 3. 760 and 860
// are the thresholds rebuild() hands to cardRow(), so a new threshold there needs a step here, or
// resizing across it will not redraw.
int DashboardPage::widthClass() const
{
    const int w = m_content->width();
    return (w >= 720 ? 1 : 0) + (w >= 760 ? 1 : 0) + (w >= 860 ? 1 : 0);
}

void DashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Dragging a window edge sends many resize events. Only a change of class matters, and the
    // flag folds a burst into one rebuild on the next pass of the event loop.
    if (widthClass() != m_builtFor && !m_rebuildQueued) {
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, &DashboardPage::rebuild);
    }
}

void DashboardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Redraws at once instead of queuing, so the page does not first appear in a layout built for
    // another width.
    if (widthClass() != m_builtFor)
        rebuild();
}

void DashboardPage::rebuild()
{
    // Cleared first, so a resize that happens from here on can queue a new pass.
    m_rebuildQueued = false;
    m_builtFor = widthClass();
    const int width = m_content->width();
    WorkspaceController *ws = m_ws;
    const std::optional<AccountStatus> account = m_auth ? m_auth->status() : std::nullopt;

    DashboardFacts facts;
    const std::optional<Workspace> workspace = ws ? ws->workspace() : std::nullopt;
    facts.hasWorkspace = workspace.has_value();
    facts.deployed = workspace && workspace->deployed();
    facts.loaded = ws && ws->loaded();
    facts.isOwner = ws && ws->isOwner();
    facts.maySeeBookings = ws && (ws->can(u"bookings.all"_s) || ws->can(u"bookings.own"_s));
    facts.maySeeInbox = ws && ws->can(u"inbox"_s);
    const std::optional<CloudStatus> status = ws ? ws->cloud() : std::nullopt;
    // A failed status never becomes `live`, so the sections that need live figures drop out. Its
    // message is kept only for a deployed shop, and a missing message becomes an empty string.
    if (status && status->ok)
        facts.live = status;
    if (facts.deployed && status && !status->ok)
        facts.statusMessage = status->message.value_or(QString());
    const bool mayAi = ws && ws->can(u"ai"_s);
    const bool maySettings = ws && ws->can(u"settings"_s);
    const bool mayCustomers = ws && ws->can(u"customers"_s);

    m_header->setSubtitle(dashboardSubtitle(ws ? ws->shopDisplayName() : std::nullopt,
                                            account ? account->shopName : QString(),
                                            account ? account->email : QString(), ws ? ws->role() : QString()));

    // The cast relies on the constructor having given m_content a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    clearLayout(column);
    // Inside this lambda `go` would mean the local variable, hence the explicit this->go.
    const auto go = [this](const QString &entry) { this->go(entry); };
    // Taken once, so the banner and the recent list reckon from the same moment.
    const QDateTime now = m_clock->now().toLocalTime();

    // 1. The banner.
    std::function<void()> setupAction;
    // Stays empty until the workspace has loaded; the banner and the setup card both receive it,
    // empty or not.
    if (facts.loaded)
        setupAction = [this] { openWizard(false); };
    column->addWidget(new DashboardHero(account ? account->name : QString(), facts, now, go, setupAction));

    // 2. The AI has paused.
    if (facts.live && facts.live->ai && facts.live->ai->degraded && facts.live->ai->enabled && mayAi) {
        column->addWidget(gap(16));
        auto *paused = new Callout(u"今天的 AI 額度已用完或服務暫時異常，顧客訊息會改傳「無法回答時的訊息」並轉為待人工。"_s,
                                   StatusTone::warning);
        paused->setTitle(u"AI 暫停回覆"_s);
        paused->setIcon(lineIcon(Icon::bolt));
        QPushButton *look = textButton(u"查看"_s);
        connect(look, &QPushButton::clicked, this, [this] { this->go(u"ai.settings"_s); });
        paused->setTrailing(look);
        column->addWidget(paused);
    }

    // 3. The waiting work.
    const QList<PendingTile> tiles = dashboardPendingTiles(facts, mayAi, mayCustomers);
    if (!tiles.isEmpty()) {
        column->addWidget(eyebrowHeading(u"待處理"_s));
        QList<QWidget *> views;
        for (const PendingTile &t : tiles) {
            auto *tile = new StatTile(t.label, t.value, lineIcon(tileIcon(t.target)));
            tile->setUnit(t.unit);
            tile->setCaption(t.caption);
            tile->setHighlight(t.highlight);
            tile->setGroupKey(t.group);
            tile->setTappable(true);
            // Copied out because the click comes long after `tiles` is gone.
            const QString target = t.target;
            connect(tile, &KitPressable::clicked, this, [this, target] { this->go(target); });
            views.append(tile);
        }
        column->addWidget(new DashboardGrid(dashboardGridColumns(width, static_cast<int>(tiles.size())), views));
    }

    // 4. Today.
    const std::optional<TodayBookings> today = dashboardToday(facts);
    const bool aiGauge = facts.live && facts.live->ai && mayAi;
    // The gauge also shows for a configured LINE account without a quota figure. The card then
    // gets an empty quota together with a true lineGauge, which tells that case from a hidden
    // gauge.
    const bool lineGauge = facts.live && facts.live->hasLineQuota
                           && (facts.live->lineQuota || facts.live->lineConfigured) && maySettings;
    if (today || aiGauge || lineGauge) {
        column->addWidget(eyebrowHeading(u"今天"_s));
        QWidget *todayCard = nullptr;
        if (today) {
            todayCard = new TodayCard(*today, [this] { this->go(u"bookings.calendar"_s); },
                                      [this] { this->go(u"bookings.list"_s); });
        }
        QWidget *quota = nullptr;
        if (aiGauge || lineGauge) {
            quota = new QuotaCard(aiGauge ? facts.live->ai : std::nullopt,
                                  lineGauge ? facts.live->lineQuota : std::nullopt, lineGauge,
                                  [this] { this->go(u"ai.settings"_s); });
        }
        column->addWidget(cardRow(todayCard, quota, width, 860));
    }

    // 5. The setup checklist.
    const std::optional<SetupFacts> checklist = dashboardChecklistFacts(m_setup->facts(), facts.live);
    // The checklist is dereferenced below, so this rule has to refuse an empty one.
    if (dashboardShowsChecklist(facts.deployed, maySettings, checklist)) {
        column->addWidget(gap(24));
        column->addWidget(new SetupChecklistCard(*checklist, dashboardChecklistColumns(width), go));
    }

    // 6. The shop's state.
    column->addWidget(facts.deployed ? eyebrowHeading(u"店家狀態"_s) : gap(24));
    // A deployed shop gets the cloud card, an owner without one the setup card, and other roles
    // nothing on the left.
    QWidget *left = nullptr;
    if (facts.deployed)
        left = new CloudCard(ws, [this] { openWizard(true); }, go);
    else if (ws && ws->role() == u"owner"_s)
        left = new SetupCard(ws, setupAction);
    const QList<AppNotification> recent =
        dashboardRecentList(m_notifier ? m_notifier->recent() : QList<AppNotification>(), facts.maySeeInbox, mayAi);
    QWidget *right = nullptr;
    // A deployed shop keeps this card even with an empty list; otherwise it needs at least one
    // notification.
    if (!recent.isEmpty() || facts.deployed) {
        right = new RecentCard(recent, now, [this](const AppNotification &n) { openNotification(n); });
    }
    if (left || right)
        column->addWidget(cardRow(left, right, width, 760));
    // Takes up the spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);
}

} // namespace tovalia

#include "moc_dashboard_page.cpp"
