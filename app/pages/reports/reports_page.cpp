/*
 * Shows the workspace's reports inside two nested stacks: the outer one holds the permission
 * notice or the cloud guard, the inner one the notice for a refused request or the page body.
 * Changes of the controller and of the workspace lead to sync, which picks the stack pages, sets
 * the range bar and the dimming, and then calls rebuildContent. That builds the sections, an error
 * callout or the skeleton, but only when something they are drawn from has changed. A resize
 * reaches rebuildContent by itself when the content crosses a width limit.
 */
#include "pages/reports/reports_page.h"

#include "core/workspace_controller.h"
#include "models/reports/report_cards.h"
#include "models/workspace_scope.h"
#include "theme/theme_manager.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/eyebrow_heading.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/toast_host.h"
#include "widgets/reports/report_card_views.h"
#include "widgets/reports/report_daily_chart.h"
#include "widgets/reports/report_heatmap.h"
#include "widgets/reports/report_range_bar.h"
#include "widgets/shell/cloud_guard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr int kContentWidth = 1180;
constexpr int kThreeTilesFrom = 600;
constexpr int kBesideFrom = 760;
constexpr qreal kDimmed = 0.55;
constexpr int kFadeMs = 120;

// Two cards of equal width side by side, as tall as the taller, from 760 pixels; else stacked.
QWidget *twoUp(QWidget *first, QWidget *second, int width)
{
    auto *row = new QWidget;
    const bool beside = width >= kBesideFrom;
    // The two layouts are different types, so one branch is cast to the common base to give the
    // conditional a single type.
    QBoxLayout *l = beside ? static_cast<QBoxLayout *>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    l->addWidget(first, 1);
    l->addWidget(second, 1);
    return row;
}

// Cards in rows of `columns` equal widths.
QWidget *gridRows(int columns, const QList<QWidget *> &cards)
{
    // The width the grid offers is ignored: the caller has fixed the number of columns, and a new
    // width class builds the grid again.
    auto *grid = new CardGrid([columns](int) { return columns; });
    grid->setCards(cards);
    return grid;
}

QWidget *skeletonRow(int count, int lines, int height)
{
    QList<QWidget *> cards;
    for (int k = 0; k < count; ++k)
        cards << new SkeletonCard(lines, height);
    return gridRows(count, cards);
}

// What shows before the first report: two rows of three, one tall card, a row of two.
QWidget *reportSkeleton()
{
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    l->addWidget(skeletonRow(3, 2, 112));
    l->addWidget(skeletonRow(3, 2, 112));
    l->addWidget(new SkeletonCard(4, 320));
    l->addWidget(skeletonRow(2, 2, 240));
    return box;
}

Icon tileIcon(ReportTile::Look look)
{
    switch (look) {
    case ReportTile::Look::revenue:
        return Icon::priceTag;
    case ReportTile::Look::bookings:
        return Icon::eventNote;
    case ReportTile::Look::customers:
        return Icon::people;
    case ReportTile::Look::noShow:
        return Icon::personOff;
    case ReportTile::Look::confirm:
        return Icon::verified;
    // The last look shares the return below the switch. With no default case, a compiler can warn
    // when a look is added without an icon.
    case ReportTile::Look::ai:
        break;
    }
    return Icon::sparkle;
}

QWidget *tile(const ReportTile &t)
{
    auto *view = new StatTile(t.label, t.value, lineIcon(tileIcon(t.look)));
    if (!t.unit.isEmpty())
        view->setUnit(t.unit);
    view->setCaption(t.caption);
    switch (t.look) {
    case ReportTile::Look::revenue:
        view->setGroupKey(u"reports"_s);
        break;
    case ReportTile::Look::bookings:
        view->setGroupKey(u"bookings"_s);
        break;
    case ReportTile::Look::customers:
        view->setGroupKey(u"customers"_s);
        break;
    case ReportTile::Look::noShow:
        // This tile takes the theme's error colour instead of a group's, so it has to follow theme
        // changes itself.
        followTheme(view, [view](const AppTheme &theme) { view->setColor(theme.scheme.error); });
        break;
    case ReportTile::Look::confirm:
        view->setGroupKey(u"line"_s);
        break;
    case ReportTile::Look::ai:
        view->setGroupKey(u"ai"_s);
        break;
    }
    return view;
}

} // namespace

ReportsPage::ReportsPage(WorkspaceController *ws, QWidget *parent) : QWidget(parent), m_ws(ws)
{
    // Without a scope or a workspace the controller gets null for the api or the clock.
    WorkspaceScope *scope = WorkspaceScope::of(ws);
    m_controller = new ReportsController(ws, scope ? scope->api() : nullptr, ws ? ws->clock() : nullptr, this, this);

    m_gate = new QStackedLayout(this);
    m_noPermission = new ForbiddenState(reportsForbiddenText());
    m_gate->addWidget(m_noPermission);

    auto *inner = new QWidget;
    m_bodyStack = new QStackedLayout(inner);
    // The same notice as above but a second widget, since a widget can sit in only one of the two
    // stacks.
    m_forbidden = new ForbiddenState(reportsForbiddenText());
    m_bodyStack->addWidget(m_forbidden);

    m_header = new PageHeader(tr("營運報表"));
    m_header->setSubtitle(tr("預約、營收、顧客與 AI 客服的表現（依預約時間，台灣時區）"));
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"));
    connect(m_refresh, &QToolButton::clicked, m_controller, &ReportsController::load);
    m_header->setActions({m_refresh});

    m_rangeBar = new RangeBar;
    connect(m_rangeBar, &RangeBar::picked, this, [this](ReportRange range) {
        m_controller->pick(range);
        sync(); // a cancelled pick leaves the previous preset selected
    });

    m_contentHost = new QWidget;
    auto *hostLayout = new QVBoxLayout(m_contentHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_fade = new QGraphicsOpacityEffect(m_contentHost);
    m_fade->setOpacity(1);
    // The effect is on only while the content fades or is dimmed; at full opacity the content is
    // painted directly, without the detour through an offscreen image.
    m_fade->setEnabled(false);
    m_contentHost->setGraphicsEffect(m_fade);
    // The sections depend on the width of this host, which is not the page's own width, so its
    // resize events are watched rather than the page's.
    m_contentHost->installEventFilter(this);
    m_fadeAnimation = new QPropertyAnimation(m_fade, "opacity", this);
    m_fadeAnimation->setDuration(kFadeMs);
    // At the end of a fade the effect stays on at 0.55, where it is still needed, and goes off at
    // 1.
    connect(m_fadeAnimation, &QPropertyAnimation::finished, this, [this] { m_fade->setEnabled(m_fade->opacity() < 1); });

    m_footnote = new QWidget;
    auto *note = new QHBoxLayout(m_footnote);
    note->setContentsMargins(0, 20, 0, 0);
    note->setSpacing(8);
    note->addWidget(new KitIconView(lineIcon(Icon::info), 16, [] { return currentTheme().tokens.textFaint; }), 0,
                    Qt::AlignTop);
    KitText *noteText = mutedKitText(tr("營收＝已完成預約的實收金額（在預約詳情填寫）；回客＝區間之前也完成過預約的顧客。"));
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);

    // The gap between the range bar and the content.
    auto *spacer = new QWidget;
    spacer->setFixedHeight(16);
    m_body = new PageBody(m_header, {m_rangeBar, spacer, m_contentHost, m_footnote}, kContentWidth);
    new PullToRefresh(m_body, [this] { m_controller->load(); });
    m_bodyStack->addWidget(m_body);

    m_guard = new CloudGuard(ws, lineIcon(Icon::barChart), tr("營運報表"),
                             {tr("預約數、營收與熱門時段"), tr("新客與回客、熱門服務"), tr("AI 回答率與收件匣回覆速度")}, inner);
    m_gate->addWidget(m_guard);

    connect(m_controller, &ReportsController::changed, this, &ReportsPage::sync);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &ReportsPage::sync);
    // The first load waits for the first frame.
    QTimer::singleShot(0, m_controller, &ReportsController::start);
    // Picks the stack pages and puts the skeleton in place before the first load has begun.
    sync();
}

ReportsPage::~ReportsPage()
{
    if (m_picker)
        m_picker->close();
}

WorkspaceController *ReportsPage::workspace() const { return m_ws.data(); }

DateRangeDialog *ReportsPage::picker() const { return m_picker.data(); }

bool ReportsPage::showsForbidden() const
{
    // The outer notice means the workspace lacks the permission, the inner one that a request was
    // refused; either counts.
    return m_gate->currentWidget() == m_noPermission || m_bodyStack->currentWidget() == m_forbidden;
}

void ReportsPage::askPeriod(const DateSpan &bounds, const DateSpan &current, const QString &help,
                            std::function<void(DateSpan)> done)
{
    // At most one picker is open, so an older question cannot answer after a newer one.
    if (m_picker)
        m_picker->close();
    DateRangeDialog *dialog = openDateRangeDialog(this, tr("自訂區間"), tr("套用"), current.start, current.end,
                                                  bounds.end, bounds.start, bounds.end);
    dialog->setHelpText(help);
    m_picker = dialog;
    // The callback is moved into the connection because the answer comes after this function has
    // returned. It runs only when a period is chosen, and the page as context drops it when the
    // page goes; closing the dialog calls nothing.
    connect(dialog, &DateRangeDialog::chosen, this, [done = std::move(done)](QDate start, QDate end) {
        done({start, end});
    });
}

void ReportsPage::notify(const QString &text) { ToastHost::showFor(this, text); }

// Counts the limits reached: 599 gives 0, 700 gives 1 and 760 gives 2. Widths in the same class
// get the same arrangement.
int ReportsPage::widthClass() const
{
    const int w = m_contentHost->width();
    return (w >= kThreeTilesFrom ? 1 : 0) + (w >= kBesideFrom ? 1 : 0);
}

bool ReportsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The sections are laid out for the width the content has (3 tiles from 600, pairs side by
    // side from 760): a new width class builds them again, once the layout has settled.
    if (watched == m_contentHost && event->type() == QEvent::Resize && !m_rebuildQueued && widthClass() != m_builtWidthClass) {
        // One rebuild is queued for a whole run of resize events. The class is worked out again
        // when it runs, so a width that has returned to its old class leaves the sections as they
        // are.
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuildContent();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Can run at any time and repeatedly, since it derives everything from the current state of the
// controller and the workspace.
void ReportsPage::sync()
{
    const bool permitted = m_ws && m_ws->can(u"reports"_s);
    // A missing workspace counts as no permission.
    m_gate->setCurrentWidget(permitted ? static_cast<QWidget *>(m_guard) : m_noPermission);
    const std::optional<ReportFailure> &error = m_controller->error();
    const bool forbidden = error && error->kind == ReportFailure::Kind::forbidden;
    // This kind of failure is shown here by the inner stack, which is why rebuildContent has no
    // branch for it.
    m_bodyStack->setCurrentWidget(forbidden ? static_cast<QWidget *>(m_forbidden) : m_body);

    const bool loading = m_controller->loading();
    m_rangeBar->setState(m_controller->range(), m_controller->span(), loading);
    m_refresh->setEnabled(!loading);
    const bool hasReport = m_controller->report().has_value();
    m_footnote->setVisible(hasReport);

    // Only an old report is dimmed while the next one loads. On the first load there is none, and
    // the skeleton shows at full opacity.
    const qreal target = loading && hasReport ? kDimmed : 1.0;
    // Compared with the last target and not with the current opacity, so further changes during a
    // fade do not start it again.
    if (target != m_opacityTarget) {
        m_opacityTarget = target;
        m_fadeAnimation->stop();
        m_fade->setEnabled(true);
        // Starts from where the content is now: a load that ends when the fade has reached 0.8
        // rises from 0.8 to 1 without a jump.
        m_fadeAnimation->setStartValue(m_fade->opacity());
        m_fadeAnimation->setEndValue(target);
        m_fadeAnimation->start();
    }
    rebuildContent();
}

void ReportsPage::rebuildContent()
{
    const std::optional<Report> &report = m_controller->report();
    const std::optional<ReportFailure> &error = m_controller->error();
    const int width = m_contentHost->width();
    m_builtWidthClass = widthClass();
    // Joins the width class, the report, the error and the viewer's role. An owner at 800 pixels
    // with a report and no error gets "2|", the address of the report's data and "|-|o". Loading
    // is not part of it, so a change of that alone keeps the widgets.
    const QString key = QString::number(m_builtWidthClass) + u'|'
                        + QString::number(report ? quintptr(&report->raw()) : 0) + u'|'
                        + (error ? QString::number(int(error->kind)) + error->text : u"-"_s) + u'|'
                        + (m_ws && m_ws->isOwner() ? u"o"_s : u"m"_s);
    if (key == m_builtKey && m_content)
        return;
    m_builtKey = key;

    QWidget *view = nullptr;
    // Errors are tested before the report, so a failed load replaces a report already on the page.
    if (error && error->kind == ReportFailure::Kind::outdated) {
        // The text depends on whether the viewer is the owner, which is why the key above holds
        // the role.
        auto *callout = new Callout(reportsOutdatedText(m_ws && m_ws->isOwner()), StatusTone::warning);
        callout->setTitle(reportsOutdatedTitle());
        callout->setIcon(lineIcon(Icon::systemUpdate));
        view = callout;
    } else if (error && error->kind == ReportFailure::Kind::other) {
        auto *callout = new Callout(error->text, StatusTone::danger);
        callout->setTitle(tr("無法載入報表"));
        callout->setIcon(lineIcon(Icon::error));
        QPushButton *retry = textButton(tr("重試"));
        connect(retry, &QPushButton::clicked, m_controller, &ReportsController::load);
        callout->setTrailing(retry);
        view = callout;
    } else if (report) {
        view = sections(*report, width);
    } else {
        // Neither a report nor one of the errors above: the first answer is still to come, or the
        // inner stack shows its notice instead.
        view = reportSkeleton();
    }
    auto *layout = static_cast<QVBoxLayout *>(m_contentHost->layout());
    // The old view leaves the layout before the new one enters, so the host holds one view at a
    // time.
    clearLayout(layout);
    m_content = view;
    layout->addWidget(view);
}

// Builds everything anew for one report. The width settles the arrangement: 700 gives three tiles
// in a row but stacked pairs, 800 gives both side by side, and 500 gives two tiles in a row.
QWidget *ReportsPage::sections(const Report &report, int width)
{
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    const DateSpan span = m_controller->span();
    // The chart and its subtitle share this list, so both speak of the same days.
    const QList<ReportDay> days = report.days(span.start, span.end);

    QList<QWidget *> tiles;
    for (const ReportTile &t : reportTiles(report))
        tiles << tile(t);
    l->addWidget(gridRows(width >= kThreeTilesFrom ? 3 : 2, tiles));

    l->addWidget(eyebrowHeading(tr("趨勢")));
    auto *daily = new SectionCard(tr("每日預約與營收"), lineIcon(Icon::dashboard), new DailyChart(days));
    daily->setSubtitle(dailyCardSubtitle(report, days));
    daily->setTrailing(new ChartLegend);
    daily->setGroupKey(u"reports"_s);
    l->addWidget(daily);

    auto *heat = new SectionCard(tr("熱門時段"), lineIcon(Icon::gridView), new Heatmap(report.heatmap()));
    heat->setSubtitle(tr("星期 × 小時的預約數，顏色越深越多"));
    heat->setGroupKey(u"reports"_s);
    l->addWidget(twoUp(heat, statusCard(report), width));

    l->addWidget(eyebrowHeading(tr("排行")));
    l->addWidget(twoUp(rankCard(tr("服務項目"), lineIcon(Icon::category), serviceRanking(report), tr("筆")),
                       rankCard(tr("人員與資源"), lineIcon(Icon::badge), resourceRanking(report), tr("筆")), width));
    l->addWidget(twoUp(customersCard(report), topCustomersCard(report), width));

    l->addWidget(eyebrowHeading(tr("客服")));
    l->addWidget(twoUp(aiCard(report), inboxCard(report), width));
    return box;
}

} // namespace tovalia

#include "moc_reports_page.cpp"
