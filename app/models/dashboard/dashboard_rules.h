// What the "工作台" page decides, away from its views: the banner's greeting, summary, buttons and
// stats, the waiting-work tiles, today's bookings, the setup checklist and first-time steps, the
// cloud-service card and the recent activity. Every rule here is a plain function of the figures
// the page hands it; the cards draw what they return.
#pragma once

#include "core/native_notifications.h"
#include "core/workspace_models.h"
#include "models/status_tone.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// ---- banner

// "早安" from 5 to 10 o'clock, "午安" from 11 to 17, "晚安" otherwise.
QString dashboardGreeting(const QTime &localTime);
// "3月5日 星期三": the local date in the zh_TW locale.
QString dashboardBannerDate(const QDate &localDate);

// What the banner and the tiles know of the shop and the user.
struct DashboardFacts {
    bool deployed = false;
    bool loaded = false;
    bool isOwner = false;
    bool maySeeBookings = false;
    bool maySeeInbox = false;
    bool hasWorkspace = false;
    // The cloud status when it is present and ok; none otherwise.
    std::optional<CloudStatus> live;
    // The failure text of a status that is not live, on a deployed workspace.
    std::optional<QString> statusMessage;
};

// The conversations waiting for a person: "inbox"."manual_open", else "inbox_pending"; 0 without a
// live status or without the inbox.
qint64 dashboardWaiting(const DashboardFacts &facts);
// Today's bookings when the user may see bookings and the status has them.
std::optional<TodayBookings> dashboardToday(const DashboardFacts &facts);
QString dashboardSummary(const DashboardFacts &facts);

enum class HeroButtonKind { setup, inbox, calendar };
struct HeroButtonPlan {
    HeroButtonKind kind;
    QString label;
    bool primary = false;
    qint64 badge = 0;
};
// The banner's buttons in their order. The setup button is drawn disabled while the page has no
// setup action (before the workspace has loaded).
QList<HeroButtonPlan> dashboardHeroButtons(const DashboardFacts &facts);

struct HeroStat {
    QString label;
    QString value;
    QString unit;
    bool highlight = false;
};
QList<HeroStat> dashboardHeroStats(const DashboardFacts &facts);
// Stats on the text's right from a banner width of 720, when there are any.
bool dashboardHeroStatsBeside(int width, int statCount);

// ---- waiting work

struct PendingTile {
    QString label;
    QString value;
    QString caption;
    QString unit;
    bool highlight = false;
    QString group;  // the colour group
    QString target; // the navigation entry it opens
};
// `mayAi` and `mayCustomers`: the role's "ai" and "customers" permissions.
QList<PendingTile> dashboardPendingTiles(const DashboardFacts &facts, bool mayAi, bool mayCustomers);
// min(max(C, 1), tiles), C being 4 from a width of 860 and 2 below.
int dashboardGridColumns(int width, int tileCount);
// Two cards side by side from `threshold` when both are there.
inline bool dashboardRowSideBySide(int width, int threshold, bool bothCards)
{
    return bothCards && width >= threshold;
}

// ---- today's bookings

struct TodaySegment {
    QString label;
    qint64 count = 0;
    StatusTone tone = StatusTone::neutral;
};
struct TodayFigures {
    qint64 total = 0;
    QList<TodaySegment> segments; // 待確認, 顧客已確認, 已報到／完成, 未到
    qint64 rest = 0;              // the bookings in none of the four, never below 0
    QString rate;                 // "30%", or "—" without bookings
    QString subtitle;
    QString totalText;            // "共 10 筆"
    qint64 pending = 0;
    // The footer: "2 筆預約等你確認" (clickable) or a quiet line.
    QString footerText;
    bool footerOpensList = false;
};
TodayFigures dashboardTodayFigures(const TodayBookings &today);

// ---- setup checklist

struct SetupItem {
    QString key;
    QString label;
    QString hint;
    QString target;
    QString icon;
};
// The six items in their order ("line", "kb", "services", "hours", "richmenu", "notify").
const QList<SetupItem> &dashboardSetupItems();

// Setup facts in the items' order; absent keys are unknown.
using SetupFacts = QList<std::pair<QString, bool>>;
std::optional<bool> setupFact(const SetupFacts &facts, const QString &key);
void setSetupFact(SetupFacts &facts, const QString &key, bool done);

// The checklist's facts: "line" from the live status, then the loaded facts over it; none while
// no load has finished.
std::optional<SetupFacts> dashboardChecklistFacts(const std::optional<SetupFacts> &loaded,
                                                  const std::optional<CloudStatus> &live);

struct ChecklistRow {
    SetupItem item;
    bool done = false;
};
struct Checklist {
    QList<ChecklistRow> rows; // the open items first, then the done ones, each in the items' order
    int done = 0;
    int items = 0;
    double fill = 0;  // 0..100
    QString progress; // "2/5"
    QString text;     // "還差 3 項，…"
};
Checklist dashboardChecklist(const SetupFacts &facts);
// Shown on a deployed workspace, for the "settings" permission, while some known item is open.
bool dashboardShowsChecklist(bool deployed, bool maySettings, const std::optional<SetupFacts> &facts);
// Two rows per line from a width of 720.
inline int dashboardChecklistColumns(int width) { return width >= 720 ? 2 : 1; }

// ---- first-time setup

struct SetupStep {
    QString label;
    QString detail;
    bool done = false;
};
struct SetupSteps {
    QList<SetupStep> steps;
    int current = 0; // the first step not done
    QString actionLabel; // "開始設定" without a workspace, else "繼續設定"
};
SetupSteps dashboardSetupSteps(const std::optional<Workspace> &workspace);

// ---- cloud service

struct CloudCardRow {
    QString label;
    QString value;
};
struct CloudCardFigures {
    QString pill;
    StatusTone pillTone = StatusTone::neutral;
    QList<CloudCardRow> rows;    // without the "LINE" row, which is a pill
    bool lineConnected = false;
    QString updateText;          // empty without an update
    bool updateButton = false;   // the owner's "更新"
    bool connectLineButton = false;
    QString message;             // the status's failure text, shown last
};
CloudCardFigures dashboardCloudCard(const std::optional<Workspace> &workspace, const std::optional<CloudStatus> &status,
                             bool isOwner, bool maySettings);

// ---- recent activity

// The watcher's notifications the user may see, newest first: no "handoff" without the inbox, no
// "ai_alert" without the "ai" permission.
QList<AppNotification> dashboardRecentList(const QList<AppNotification> &recent, bool maySeeInbox, bool mayAi);
struct RecentStyle {
    QString icon;
    StatusTone tone = StatusTone::neutral;
};
RecentStyle dashboardRecentStyle(const QString &type);
// "剛剛", "59 分鐘前", "1 小時前", or the local "M/d HH:mm" from a day on; empty without a time.
QString dashboardRecentAge(const std::optional<QDateTime> &createdAt, const QDateTime &now);
// The entry a recent notification opens, or empty for a type that opens nothing.
QString dashboardNotificationTarget(const QString &type);
// The card lists this many.
constexpr int kDashboardRecentRows = 6;

// ---- header

// The shop's display name, else the account's shop name, else its e-mail; " · " and the role's
// label for any role but the owner.
QString dashboardSubtitle(const std::optional<QString> &shopDisplayName, const QString &accountShop,
                          const QString &email, const QString &role);

} // namespace tovalia
