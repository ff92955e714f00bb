/*
 * Turns the facts, workspace record and cloud status it is given into texts, counts and flags,
 * keeping nothing between calls but one constant item table. dashboardWaiting() and
 * dashboardToday() apply the permission checks to the live figures and feed the summary and the
 * stats, so those agree with each other. The setup checklist runs in steps: merge the known facts,
 * decide whether to show them, then pair them with the item table by key. Missing values are kept
 * apart from zeros and false throughout that path.
 */
#include "models/dashboard/dashboard_rules.h"

#include "core/formatters.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

QString plain(qint64 value) { return QString::number(value); }
QString grouped(qint64 value) { return fmtInt(static_cast<double>(value)); }


} // namespace

// ---- banner

QString dashboardGreeting(const QTime &localTime)
{
    // An invalid time has the hour -1 and falls through to the evening greeting, as the hours from
    // 18 to 4 do.
    const int hour = localTime.hour();
    if (hour >= 5 && hour <= 10)
        return QStringLiteral("早安");
    if (hour >= 11 && hour <= 17)
        return QStringLiteral("午安");
    return QStringLiteral("晚安");
}

QString dashboardBannerDate(const QDate &localDate)
{
    // The locale is fixed, so the weekday name stays Chinese whatever language the system uses.
    return QLocale(QStringLiteral("zh_TW")).toString(localDate, QStringLiteral("M月d日 dddd"));
}

qint64 dashboardWaiting(const DashboardFacts &facts)
{
    if (!facts.live || !facts.maySeeInbox)
        return 0;
    // A reported manualOpen wins even when it is 0; inboxPending is used only when the field is
    // absent. A negative figure counts as 0.
    return std::max<qint64>(0, facts.live->manualOpen.value_or(facts.live->inboxPending));
}

std::optional<TodayBookings> dashboardToday(const DashboardFacts &facts)
{
    if (!facts.live || !facts.maySeeBookings)
        return std::nullopt;
    return facts.live->today;
}

QString dashboardSummary(const DashboardFacts &facts)
{
    // Deployment is tested before the live status, because without a deployment there is no status
    // to wait for. The text then depends on whether the shop has loaded and on who is reading, as
    // only the owner can finish the setup.
    if (!facts.deployed) {
        if (!facts.loaded)
            return QStringLiteral("正在讀取店家資料…");
        return facts.isOwner ? QStringLiteral("完成雲端客服設定後，AI 就會在 LINE 上 24 小時替你回覆顧客。")
                             : QStringLiteral("店主完成雲端客服部署後，這裡會顯示今日預約、訊息與額度。");
    }
    // A failure text tells a failed status from one that has not arrived yet.
    if (!facts.live) {
        return facts.statusMessage ? QStringLiteral("暫時無法取得雲端客服的即時數據，稍後會自動重試。")
                                   : QStringLiteral("正在讀取雲端客服的即時數據…");
    }
    // Collects up to two sentences and joins them at the end. Three bookings with one pending and
    // two waiting customers give "今天有 3 筆預約，1 筆待確認；2 位顧客在等你回覆。"
    QStringList sentences;
    if (const auto today = dashboardToday(facts)) {
        if (today->bookings > 0) {
            QString s = QStringLiteral("今天有 ") + grouped(today->bookings) + QStringLiteral(" 筆預約");
            if (today->pending >= 1)
                s += QStringLiteral("，") + plain(today->pending) + QStringLiteral(" 筆待確認");
            sentences << s;
        } else {
            sentences << QStringLiteral("今天還沒有預約");
        }
    }
    // Unread messages are mentioned only when nobody is waiting, so the more urgent figure stands
    // alone.
    if (facts.maySeeInbox) {
        const qint64 waiting = dashboardWaiting(facts);
        if (waiting >= 1)
            sentences << plain(waiting) + QStringLiteral(" 位顧客在等你回覆");
        else if (facts.live->unread > 0)
            sentences << grouped(facts.live->unread) + QStringLiteral(" 則未讀訊息");
    }
    if (sentences.isEmpty())
        return QStringLiteral("目前沒有需要處理的事項，AI 正在替你顧店。");
    return sentences.join(QStringLiteral("；")) + QStringLiteral("。");
}

QList<HeroButtonPlan> dashboardHeroButtons(const DashboardFacts &facts)
{
    QList<HeroButtonPlan> buttons;
    // The setup button and the two below exclude each other, since those need a deployment. A user
    // who is not the owner gets no button at all before it.
    if (!facts.deployed && facts.isOwner) {
        buttons.append({HeroButtonKind::setup,
                        facts.hasWorkspace ? QStringLiteral("繼續設定") : QStringLiteral("開始設定"), true, 0});
    }
    const bool inbox = facts.deployed && facts.maySeeInbox;
    if (inbox) {
        const qint64 unread = facts.live ? std::max<qint64>(0, facts.live->unread) : 0;
        // The badge adds waiting conversations to unread messages: 2 waiting and 5 unread show 7.
        // Without a live status both parts are 0, yet the button stays.
        buttons.append({HeroButtonKind::inbox, QStringLiteral("前往收件匣"), true, dashboardWaiting(facts) + unread});
    }
    // The calendar is the primary button only when the inbox button is absent, which keeps the
    // banner to one primary button.
    if (facts.deployed && facts.maySeeBookings)
        buttons.append({HeroButtonKind::calendar, QStringLiteral("預約日曆"), !inbox, 0});
    return buttons;
}

QList<HeroStat> dashboardHeroStats(const DashboardFacts &facts)
{
    QList<HeroStat> stats;
    if (const auto today = dashboardToday(facts)) {
        stats.append({QStringLiteral("今日預約"), grouped(today->bookings), QStringLiteral("筆"), false});
        // Customers who have checked in count as done here, just as in the success segment of
        // dashboardTodayFigures().
        stats.append({QStringLiteral("已完成"), grouped(today->checkedIn + today->completed), QStringLiteral("筆"),
                      false});
    }
    if (facts.live && facts.maySeeInbox) {
        const qint64 waiting = dashboardWaiting(facts);
        stats.append({QStringLiteral("待人工"), grouped(waiting), QStringLiteral("則"), waiting >= 1});
    }
    return stats;
}

bool dashboardHeroStatsBeside(int width, int statCount) { return statCount > 0 && width >= 720; }

// ---- waiting work

QList<PendingTile> dashboardPendingTiles(const DashboardFacts &facts, bool mayAi, bool mayCustomers)
{
    QList<PendingTile> tiles;
    if (!facts.live)
        return tiles;
    const CloudStatus &s = *facts.live;
    // Needs the exact manualOpen figure and does not fall back to inboxPending as
    // dashboardWaiting() does. A reported 0 still gives a tile, only without the highlight.
    if (facts.maySeeInbox && s.manualOpen) {
        const qint64 v = std::max<qint64>(0, *s.manualOpen);
        tiles.append({QStringLiteral("待人工對話"), grouped(v), QStringLiteral("轉真人、等你回覆"), QStringLiteral("則"),
                      v >= 1, QStringLiteral("service"), QStringLiteral("inbox.all")});
    }
    if (facts.maySeeInbox) {
        const qint64 v = std::max<qint64>(0, s.unread);
        tiles.append({QStringLiteral("未讀訊息"), grouped(v),
                      QStringLiteral("共 ") + grouped(std::max<qint64>(0, s.conversations)) + QStringLiteral(" 個對話"),
                      QStringLiteral("則"), v >= 1, QStringLiteral("service"), QStringLiteral("inbox.all")});
    }
    if (s.aiMissesOpen && mayAi) {
        const qint64 v = std::max<qint64>(0, *s.aiMissesOpen);
        tiles.append({QStringLiteral("AI 待補充問題"), grouped(v), QStringLiteral("補上答案，AI 下次就會回答"),
                      QStringLiteral("題"), v >= 1, QStringLiteral("ai"), QStringLiteral("ai.misses")});
    }
    // A total asks for no action, so this tile is never highlighted.
    if (s.customersTotal && mayCustomers) {
        tiles.append({QStringLiteral("顧客總數"), grouped(std::max<qint64>(0, *s.customersTotal)),
                      QStringLiteral("顧客名冊"), QStringLiteral("位"), false, QStringLiteral("customers"),
                      QStringLiteral("customers.list")});
    }
    return tiles;
}

int dashboardGridColumns(int width, int tileCount)
{
    const int c = width >= 860 ? 4 : 2;
    // The outer max keeps one column when there are no tiles. Three tiles take three columns at a
    // width of 900 and two at 700.
    return std::max(1, std::min(c, tileCount));
}

// ---- today's bookings

TodayFigures dashboardTodayFigures(const TodayBookings &today)
{
    TodayFigures f;
    // Each count is raised to 0 on its own before anything is summed, so a negative figure cannot
    // cancel out another.
    const auto count = [](qint64 v) { return std::max<qint64>(0, v); };
    f.total = count(today.bookings);
    f.pending = count(today.pending);
    const qint64 done = count(today.checkedIn) + count(today.completed);
    f.segments = {
        {QStringLiteral("待確認"), f.pending, StatusTone::warning},
        {QStringLiteral("顧客已確認"), count(today.confirmedByCustomer), StatusTone::info},
        {QStringLiteral("已報到／完成"), done, StatusTone::success},
        {QStringLiteral("未到"), count(today.noShow), StatusTone::danger},
    };
    qint64 sum = 0;
    for (const TodaySegment &s : f.segments)
        sum += s.count;
    // With 10 bookings and segments of 2, 1, 3 and 1 the sum is 7 and the rest is 3. Segments
    // adding up to more than the total leave 0.
    f.rest = std::max<qint64>(0, f.total - sum);
    if (f.total > 0) {
        // The total is above 0 here, which the division needs. One done out of three is 33.3 and
        // reads "33%".
        const double rate = static_cast<double>(done) / static_cast<double>(f.total) * 100.0;
        f.rate = QString::number(static_cast<qint64>(std::round(rate))) + QStringLiteral("%");
        f.subtitle = QStringLiteral("依狀態統計，每分鐘更新");
    } else {
        f.rate = QStringLiteral("—");
        f.subtitle = QStringLiteral("今天還沒有預約");
    }
    f.totalText = QStringLiteral("共 ") + grouped(f.total) + QStringLiteral(" 筆");
    if (f.pending >= 1) {
        f.footerText = plain(f.pending) + QStringLiteral(" 筆預約等你確認");
        f.footerOpensList = true;
    } else {
        f.footerText = f.total == 0 ? QStringLiteral("有新預約時會即時出現在這裡") : QStringLiteral("今天的預約都已確認");
    }
    return f;
}

// ---- setup checklist

const QList<SetupItem> &dashboardSetupItems()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. The keys are what ties an item to its fact; a key changed here must change wherever
    // facts are set, or the item drops out of the checklist.
    static const QList<SetupItem> items = {
        {QStringLiteral("line"), QStringLiteral("連接 LINE 官方帳號"), QStringLiteral("顧客訊息才會進到收件匣並由 AI 回覆"),
         QStringLiteral("line.connect"), QStringLiteral("link")},
        {QStringLiteral("kb"), QStringLiteral("建立知識庫"), QStringLiteral("寫下營業時間、價目、交通等，AI 依此回答"),
         QStringLiteral("ai.kb"), QStringLiteral("book")},
        {QStringLiteral("services"), QStringLiteral("新增服務項目"), QStringLiteral("顧客才能在 LINE 上預約"),
         QStringLiteral("bookings.services"), QStringLiteral("services")},
        {QStringLiteral("hours"), QStringLiteral("設定營業時間"), QStringLiteral("可預約的時段依營業時間計算"),
         QStringLiteral("bookings.hours"), QStringLiteral("storefront")},
        {QStringLiteral("richmenu"), QStringLiteral("發布圖文選單"), QStringLiteral("聊天室下方的選單，方便顧客預約與查詢"),
         QStringLiteral("line.richmenu"), QStringLiteral("grid")},
        {QStringLiteral("notify"), QStringLiteral("設定通知"), QStringLiteral("有新預約或顧客找真人時用 LINE 提醒你"),
         QStringLiteral("settings.notify"), QStringLiteral("bell")},
    };
    return items;
}

std::optional<bool> setupFact(const SetupFacts &facts, const QString &key)
{
    for (const auto &[k, v] : facts) {
        if (k == key)
            return v;
    }
    // An unknown key is not the same as false: dashboardChecklist() leaves such an item out
    // instead of listing it as open.
    return std::nullopt;
}

void setSetupFact(SetupFacts &facts, const QString &key, bool done)
{
    // Replacing an existing entry in place keeps each key unique, provided it was so before.
    // setupFact() relies on this, as it returns the first match.
    for (auto &entry : facts) {
        if (entry.first == key) {
            entry.second = done;
            return;
        }
    }
    facts.append({key, done});
}

std::optional<SetupFacts> dashboardChecklistFacts(const std::optional<SetupFacts> &loaded,
                                                  const std::optional<CloudStatus> &live)
{
    // No loaded facts means no checklist, even if the live status already knows about LINE; an
    // incomplete list would otherwise appear first.
    if (!loaded)
        return std::nullopt;
    SetupFacts facts;
    if (live)
        setSetupFact(facts, QStringLiteral("line"), live->lineConfigured);
    // Runs after the live fact so that a loaded "line" overwrites it. When the load has none, the
    // live value stands.
    for (const auto &[key, done] : *loaded)
        setSetupFact(facts, key, done);
    return facts;
}

Checklist dashboardChecklist(const SetupFacts &facts)
{
    Checklist c;
    QList<ChecklistRow> open;
    QList<ChecklistRow> done;
    // Walking the item table rather than the facts gives both groups the table's order and ignores
    // facts with keys it does not contain.
    for (const SetupItem &item : dashboardSetupItems()) {
        const auto fact = setupFact(facts, item.key);
        if (!fact)
            continue;
        (*fact ? done : open).append({item, *fact});
    }
    c.rows = open + done;
    c.items = static_cast<int>(c.rows.size());
    c.done = static_cast<int>(done.size());
    // Only known items count. With five known and two done, the fill is 40, the progress "2/5" and
    // three are still missing. With none known the fill is 0 rather than a division by zero.
    c.fill = c.items > 0 ? static_cast<double>(c.done) / c.items * 100.0 : 0.0;
    c.progress = QString::number(c.done) + QLatin1Char('/') + QString::number(c.items);
    c.text = QStringLiteral("還差 ") + QString::number(c.items - c.done)
             + QStringLiteral(" 項，全部完成後顧客就能在 LINE 上順利詢問與預約。");
    return c;
}

bool dashboardShowsChecklist(bool deployed, bool maySettings, const std::optional<SetupFacts> &facts)
{
    // The emptiness test comes after the check for a value, which it needs before dereferencing.
    if (!deployed || !maySettings || !facts || facts->isEmpty())
        return false;
    const auto done = std::count_if(facts->begin(), facts->end(), [](const auto &e) { return e.second; });
    return done < facts->size();
}

// ---- first-time setup

SetupSteps dashboardSetupSteps(const std::optional<Workspace> &workspace)
{
    SetupSteps s;
    const bool present = workspace.has_value();
    // Testing presence first guards the dereferences here and in the next two lines. An empty
    // account name counts as not authorised.
    const bool authorised = present && workspace->cfAccountName && !workspace->cfAccountName->isEmpty();
    const bool deployed = present && workspace->deployed();
    const bool failed = present && workspace->status == QLatin1String("failed");
    // The last two steps are always open here, so a deployed and authorised workspace stands at
    // index 3. A workspace without an account name stands at index 1, even if a later step is
    // done.
    s.steps = {
        {QStringLiteral("建立店家"), present ? workspace->shopName : QStringLiteral("設定店名"), present},
        {QStringLiteral("授權 Cloudflare"), QStringLiteral("以店家自己的 Cloudflare 帳號授權"), authorised},
        {QStringLiteral("一鍵部署"),
         failed ? QStringLiteral("部署未完成，可以續跑") : QStringLiteral("建立 Worker、D1、Queues 與排程"), deployed},
        {QStringLiteral("連接 LINE 官方帳號"), QStringLiteral("部署完成後到「LINE 連接」貼上憑證"), false},
        {QStringLiteral("上線"), QStringLiteral("真實訊息測試通過"), false},
    };
    s.current = static_cast<int>(s.steps.size());
    // Stops at the first open step, so later steps that are done do not move the current one
    // forward.
    for (int i = 0; i < s.steps.size(); ++i) {
        if (!s.steps[i].done) {
            s.current = i;
            break;
        }
    }
    s.actionLabel = present ? QStringLiteral("繼續設定") : QStringLiteral("開始設定");
    return s;
}

// ---- cloud service

CloudCardFigures dashboardCloudCard(const std::optional<Workspace> &workspace, const std::optional<CloudStatus> &status,
                             bool isOwner, bool maySettings)
{
    CloudCardFigures c;
    // No status yet is neutral and reads as checking; only a status that arrived without ok is
    // shown as a failed connection.
    if (!status) {
        c.pill = QStringLiteral("檢查中");
        c.pillTone = StatusTone::neutral;
    } else if (status->ok) {
        c.pill = QStringLiteral("運作中");
        c.pillTone = StatusTone::success;
    } else {
        c.pill = QStringLiteral("無法連線");
        c.pillTone = StatusTone::danger;
    }
    const QString dash = QStringLiteral("—");
    if (isOwner) {
        const QString account = workspace && workspace->cfAccountName ? *workspace->cfAccountName : QString();
        c.rows.append({QStringLiteral("Cloudflare 帳號"), account.isEmpty() ? dash : account});
    }
    QString version = status ? status->version : QString();
    // The version in the status is preferred, and the one in the workspace record fills in while
    // the status is missing or names none.
    if (version.isEmpty() && workspace && workspace->workerVersion)
        version = *workspace->workerVersion;
    c.rows.append({QStringLiteral("版本"), version.isEmpty() ? dash : version});
    const std::optional<QDateTime> cron = status ? status->cronAt : std::nullopt;
    c.rows.append({QStringLiteral("排程"), cron ? QStringLiteral("最後執行 ") + fmtDateTime(cron->toLocalTime())
                                               : QStringLiteral("尚未執行（每 5 分鐘）")});
    c.lineConnected = status && status->lineConfigured;

    // An available update takes precedence over connecting LINE, so the card offers at most one of
    // the two buttons. Only the owner gets the update button; others are asked to tell the owner.
    if (workspace && workspace->upgradeAvailable()) {
        const QString latest = workspace->latestWorkerVersion;
        const QString current = workspace->workerVersion.value_or(QString());
        // A required update is worded as a condition for using the features, an optional one as
        // advice. Both need upgradeAvailable() to be true first.
        if (isOwner && workspace->upgradeRequired()) {
            c.updateText = QStringLiteral("雲端客服有新版本 ") + latest + QStringLiteral("（目前 ") + current
                           + QStringLiteral("），更新後才能使用收件匣、預約、圖文選單與 AI。");
            c.updateButton = true;
        } else if (isOwner) {
            c.updateText = QStringLiteral("雲端客服有修正版 ") + latest + QStringLiteral("（目前 ") + current
                           + QStringLiteral("），建議更新；不更新也能照常使用。");
            c.updateButton = true;
        } else {
            c.updateText = QStringLiteral("雲端客服有新版本 ") + latest + QStringLiteral("（目前 ") + current
                           + QStringLiteral("），請通知店主更新。");
        }
    } else if (status && status->ok && !status->lineConfigured && maySettings) {
        c.connectLineButton = true;
    }
    if (status && status->message)
        c.message = *status->message;
    return c;
}

// ---- recent activity

QList<AppNotification> dashboardRecentList(const QList<AppNotification> &recent, bool maySeeInbox, bool mayAi)
{
    // Filters without sorting or shortening, so the order is the caller's, and so is the limit of
    // kDashboardRecentRows.
    QList<AppNotification> shown;
    for (const AppNotification &n : recent) {
        if (n.isHandoff() && !maySeeInbox)
            continue;
        if (n.isAiAlert() && !mayAi)
            continue;
        shown.append(n);
    }
    return shown;
}

RecentStyle dashboardRecentStyle(const QString &type)
{
    if (type == QLatin1String("booking_new"))
        return {QStringLiteral("event_available"), StatusTone::success};
    if (type == QLatin1String("booking_cancel"))
        return {QStringLiteral("event_busy"), StatusTone::danger};
    if (type == QLatin1String("booking_reschedule"))
        return {QStringLiteral("update"), StatusTone::info};
    if (type == QLatin1String("handoff"))
        return {QStringLiteral("support_agent"), StatusTone::warning};
    if (type == QLatin1String("ai_alert"))
        return {QStringLiteral("warning"), StatusTone::warning};
    // An unknown type still gets a neutral bell, so a new kind of notification can be listed
    // before it has a style.
    return {QStringLiteral("bell"), StatusTone::neutral};
}

QString dashboardRecentAge(const std::optional<QDateTime> &createdAt, const QDateTime &now)
{
    if (!createdAt || !createdAt->isValid())
        return {};
    // A time slightly ahead of now gives negative seconds and reads "剛剛". The divisions below drop
    // the remainder: 3599 seconds are 59 minutes, and 7199 seconds are 1 hour.
    const qint64 secs = createdAt->secsTo(now);
    if (secs < 60)
        return QStringLiteral("剛剛");
    if (secs < 3600)
        return QString::number(secs / 60) + QStringLiteral(" 分鐘前");
    if (secs < 24 * 3600)
        return QString::number(secs / 3600) + QStringLiteral(" 小時前");
    return createdAt->toLocalTime().toString(QStringLiteral("M/d HH:mm"));
}

QString dashboardNotificationTarget(const QString &type)
{
    if (type == QLatin1String("handoff"))
        return QStringLiteral("inbox.all");
    // Matches by prefix, so any type starting with "booking" opens the calendar, including ones
    // dashboardRecentStyle() has no icon for.
    if (type.startsWith(QLatin1String("booking")))
        return QStringLiteral("bookings.calendar");
    if (type == QLatin1String("ai_alert"))
        return QStringLiteral("ai.settings");
    return {};
}

// ---- header

QString dashboardSubtitle(const std::optional<QString> &shopDisplayName, const QString &accountShop,
                          const QString &email, const QString &role)
{
    QString text = shopDisplayName ? *shopDisplayName : (!accountShop.isEmpty() ? accountShop : email);
    QString label;
    if (role == QLatin1String("manager"))
        label = QStringLiteral("店長");
    else if (role == QLatin1String("frontdesk"))
        label = QStringLiteral("櫃台");
    else if (role == QLatin1String("staff"))
        label = QStringLiteral("服務人員");
    // The owner has no suffix, and neither has a role this console does not know: it grants
    // nothing, so naming it "店主" would mislead.
    if (!label.isEmpty())
        text += QStringLiteral(" · ") + label;
    return text;
}

} // namespace tovalia
