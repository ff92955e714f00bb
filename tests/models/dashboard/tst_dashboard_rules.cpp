// The dashboard's decisions: greeting, summary, buttons and stats, tiles, today's figures, the
// checklist, the first steps, the cloud card and the recent activity.
#include "models/dashboard/dashboard_gauges.h"
#include "models/dashboard/dashboard_rules.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Works on a copy of the members and sets "ok" on it before parsing, so each test lists just the
// members it is about and the caller's object stays as it was.
CloudStatus liveStatus(const Json &members)
{
    Json raw = members;
    raw["ok"] = true;
    return CloudStatus::fromJson(raw);
}

DashboardFacts deployedFacts(const Json &status, bool bookings = true, bool inbox = true)
{
    // The state in which the dashboard shows live figures: what summaryBeforeALiveStatus switches
    // on one by one is on here, and a live status is present. What then differs between tests is
    // the status and the two permissions.
    DashboardFacts f;
    f.deployed = f.loaded = f.hasWorkspace = f.isOwner = true;
    f.maySeeBookings = bookings;
    f.maySeeInbox = inbox;
    f.live = liveStatus(status);
    return f;
}

// Six counts of one type, so two swapped arguments still compile; check the order at each call.
// Nothing here makes the parts add up to the total, and todayFigures passes parts that exceed it
// on purpose.
TodayBookings today(qint64 total, qint64 pending, qint64 byCustomer, qint64 checkedIn, qint64 completed,
                    qint64 noShow)
{
    TodayBookings t;
    t.bookings = total;
    t.pending = pending;
    t.confirmedByCustomer = byCustomer;
    t.checkedIn = checkedIn;
    t.completed = completed;
    t.noShow = noShow;
    return t;
}

AppNotification note(const char *type, std::optional<QDateTime> at = std::nullopt)
{
    // The counter lives for the whole run, so ids are unique but depend on which tests ran before.
    // Don't compare them with fixed numbers.
    static qint64 id = 0;
    AppNotification n;
    n.id = ++id;
    n.type = QString::fromLatin1(type);
    n.createdAt = at;
    return n;
}

} // namespace

// The slots share nothing but the id counter in note(): each builds its own facts and compares
// what the rule functions return. Qt Test runs a slot once per row of the slot with the same name
// plus "_data".
class TestDashboardRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void greeting_data()
    {
        // The rows stand on both sides of each boundary, 05:00, 11:00 and 18:00. The evening
        // greeting runs across midnight, so 04:59 still belongs to it.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("10:59") << QTime(10, 59) << u"早安"_s;
        QTest::newRow("11:00") << QTime(11, 0) << u"午安"_s;
        QTest::newRow("17:59") << QTime(17, 59) << u"午安"_s;
        QTest::newRow("18:00") << QTime(18, 0) << u"晚安"_s;
        QTest::newRow("04:59") << QTime(4, 59) << u"晚安"_s;
        QTest::newRow("05:00") << QTime(5, 0) << u"早安"_s;
    }
    void greeting()
    {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        QCOMPARE(dashboardGreeting(time), greeting);
    }

    // Month and day carry no leading zero, and 4 March 2026 is a Wednesday.
    void bannerDateIsTaiwanese() { QCOMPARE(dashboardBannerDate(QDate(2026, 3, 4)), u"3月4日 星期三"_s); }

    void summary_data()
    {
        QTest::addColumn<Json>("status");
        QTest::addColumn<QString>("summary");
        const Json ten = {{"bookings", 10}, {"pending", 2}, {"confirmed_by_customer", 3}, {"checked_in", 1},
                          {"completed", 2}, {"no_show", 0}};
        // The sentence has two halves, bookings and messages. With 3 customers waiting the second
        // half speaks of them, and the 5 unread messages are not mentioned.
        QTest::newRow("bookings and waiting")
            << Json{{"today", ten}, {"inbox", {{"manual_open", 3}}}, {"unread", 5}}
            << u"今天有 10 筆預約，2 筆待確認；3 位顧客在等你回覆。"_s;
        // Nobody is waiting here, so the unread messages take the second half. Zero bookings get
        // their own wording, and 1234 is written with a thousands separator.
        QTest::newRow("unread only, grouped")
            << Json{{"today", {{"bookings", 0}}}, {"unread", 1234}} << u"今天還沒有預約；1,234 則未讀訊息。"_s;
        // Without a "today" member the bookings half is left out, which is not the same as zero
        // bookings. The count of 4 comes from the top-level member because "inbox" is absent.
        QTest::newRow("pending falls back to inbox_pending")
            << Json{{"inbox_pending", 4}} << u"4 位顧客在等你回覆。"_s;
        // An empty status yields neither half, so one fixed sentence replaces both.
        QTest::newRow("nothing to do") << Json::object() << u"目前沒有需要處理的事項，AI 正在替你顧店。"_s;
    }
    void summary()
    {
        QFETCH(Json, status);
        QFETCH(QString, summary);
        QCOMPARE(dashboardSummary(deployedFacts(status)), summary);
    }

    void summaryBeforeALiveStatus()
    {
        // The same facts object gains one fact at a time, so each comparison also pins the order
        // in which the rule asks its questions: loaded, owner, deployed, then the status message.
        DashboardFacts f;
        QCOMPARE(dashboardSummary(f), u"正在讀取店家資料…"_s);
        f.loaded = true;
        // Loaded, but not the owner: the text says that the owner has to finish the deployment.
        // The next step shows the owner's own wording for the same state.
        QCOMPARE(dashboardSummary(f), u"店主完成雲端客服部署後，這裡會顯示今日預約、訊息與額度。"_s);
        f.isOwner = true;
        QCOMPARE(dashboardSummary(f), u"完成雲端客服設定後，AI 就會在 LINE 上 24 小時替你回覆顧客。"_s);
        f.deployed = true;
        QCOMPARE(dashboardSummary(f), u"正在讀取雲端客服的即時數據…"_s);
        // The message decides which sentence is chosen, but its own words do not appear in the
        // summary.
        f.statusMessage = u"逾時"_s;
        QCOMPARE(dashboardSummary(f), u"暫時無法取得雲端客服的即時數據，稍後會自動重試。"_s);
    }

    // The inbox button carries waiting plus unread; without a live status it carries nothing.
    void heroButtonsAndStats()
    {
        // The numbers are picked so that sums can be told apart: 3 waiting and 5 unread make the
        // badge 8, and 1 checked in and 2 completed make the middle stat 3.
        DashboardFacts f = deployedFacts({{"inbox", {{"manual_open", 3}}}, {"unread", 5}, {"today", {{"bookings", 4}, {"checked_in", 1}, {"completed", 2}}}});
        QList<HeroButtonPlan> buttons = dashboardHeroButtons(f);
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0].label, u"前往收件匣"_s);
        QCOMPARE(buttons[0].badge, 8);
        QCOMPARE(buttons[1].label, u"預約日曆"_s);
        QVERIFY(!buttons[1].primary);
        const QList<HeroStat> stats = dashboardHeroStats(f);
        QCOMPARE(stats.size(), 3);
        QCOMPARE(stats[1].value, u"3"_s);
        QVERIFY(stats[2].highlight);

        // The buttons stay when the live status goes; just the number on the inbox button drops to
        // 0.
        f.live.reset();
        QCOMPARE(dashboardHeroButtons(f)[0].badge, 0);
        // With the inbox button gone, the one left moves up to primary, which the calendar button
        // was not while it stood second. The page thus keeps a main action.
        f.maySeeInbox = false;
        buttons = dashboardHeroButtons(f);
        QCOMPARE(buttons.size(), 1);
        QVERIFY(buttons[0].primary);

        // Loaded and owned but not deployed: the button leads into the setup, and its label
        // depends on whether a workspace already exists.
        DashboardFacts setup;
        setup.loaded = setup.isOwner = true;
        QCOMPARE(dashboardHeroButtons(setup)[0].label, u"開始設定"_s);
        setup.hasWorkspace = true;
        QCOMPARE(dashboardHeroButtons(setup)[0].label, u"繼續設定"_s);
        // Without stats there is nothing to put beside the text, however wide the page is. With
        // two stats the switch happens at exactly 720.
        QVERIFY(!dashboardHeroStatsBeside(1000, 0));
        QVERIFY(!dashboardHeroStatsBeside(719, 2));
        QVERIFY(dashboardHeroStatsBeside(720, 2));
    }

    // Three tiles: three columns at 900, two at 700.
    void pendingTilesAndColumns()
    {
        // Zero customers waiting is a known figure, so the first tile is still there but not
        // highlighted. The 1500 conversations reach the second tile's caption with a separator.
        const DashboardFacts f = deployedFacts({{"inbox", {{"manual_open", 0}}}, {"unread", 2}, {"conversations", 1500}, {"ai_misses_open", 1}, {"customers_total", 40}});
        const QList<PendingTile> all = dashboardPendingTiles(f, true, false);
        QCOMPARE(all.size(), 3);
        QVERIFY(!all[0].highlight);
        QCOMPARE(all[1].caption, u"共 1,500 個對話"_s);
        QCOMPARE(all[2].target, u"ai.misses"_s);
        // The count of columns follows the width and the number of tiles. A grid with no tiles
        // still reports one column, so the result can be used as a divisor.
        QCOMPARE(dashboardGridColumns(900, 3), 3);
        QCOMPARE(dashboardGridColumns(700, 3), 2);
        QCOMPARE(dashboardGridColumns(700, 0), 1);
        // Without the inbox permission and with both flags turned round, a single tile is left.
        QCOMPARE(dashboardPendingTiles(deployedFacts({{"customers_total", 40}}, true, false), false, true).size(), 1);
    }

    void todayFigures()
    {
        // The rate is checked in plus completed over the total: (1 + 2) / 10 is 30%. The rest is
        // what no other count covers: 10 - 2 - 3 - 1 - 2 - 0 = 2.
        TodayFigures f = dashboardTodayFigures(today(10, 2, 3, 1, 2, 0));
        QCOMPARE(f.rate, u"30%"_s);
        QCOMPARE(f.rest, 2);
        QCOMPARE(f.footerText, u"2 筆預約等你確認"_s);
        QVERIFY(f.footerOpensList);
        QCOMPARE(f.totalText, u"共 10 筆"_s);
        QCOMPARE(f.segments[2].count, 3);

        // A total of zero must not reach the division, so the rate is a dash and not 0%. The
        // footer then has no list to open.
        f = dashboardTodayFigures(today(0, 0, 0, 0, 0, 0));
        QCOMPARE(f.rate, u"—"_s);
        QCOMPARE(f.subtitle, u"今天還沒有預約"_s);
        QCOMPARE(f.footerText, u"有新預約時會即時出現在這裡"_s);
        QVERIFY(!f.footerOpensList);

        // 3 - 4 - 1 would be -2, which is cut to 0. Bookings without pending ones also bring up
        // the third footer text, beside the two checked above.
        f = dashboardTodayFigures(today(3, 0, 4, 0, 0, 1)); // more than the total: no rest
        QCOMPARE(f.rest, 0);
        QCOMPARE(f.footerText, u"今天的預約都已確認"_s);
        QCOMPARE(dashboardTodayFigures(today(8, 0, 0, 0, 1, 0)).rate, u"13%"_s); // 12.5 rounds up
    }

    void checklist()
    {
        // Two of the five facts are true, hence "2/5" and three items still to do.
        const SetupFacts facts = {{u"line"_s, true}, {u"kb"_s, false}, {u"services"_s, true},
                                  {u"richmenu"_s, false}, {u"notify"_s, false}};
        const Checklist c = dashboardChecklist(facts);
        QCOMPARE(c.progress, u"2/5"_s);
        QCOMPARE(c.text, u"還差 3 項，全部完成後顧客就能在 LINE 上順利詢問與預約。"_s);
        QStringList order;
        for (const ChecklistRow &r : c.rows)
            order << r.item.key;
        // Open items come first and done ones after them, and within both groups the order of the
        // facts is kept. The rows are therefore not in the order of the input, and index 2 below
        // is "notify".
        QCOMPARE(order, (QStringList{u"kb"_s, u"richmenu"_s, u"notify"_s, u"line"_s, u"services"_s}));
        QCOMPARE(c.rows[2].item.target, u"settings.notify"_s);
        // The three refusals cover the second flag being off, a list whose known facts are all
        // done, and a list with no known facts. An empty list thus does not count as open work.
        QVERIFY(dashboardShowsChecklist(true, true, facts));
        QVERIFY(!dashboardShowsChecklist(true, false, facts));
        QVERIFY(!dashboardShowsChecklist(true, true, SetupFacts{{u"kb"_s, true}}));
        QVERIFY(!dashboardShowsChecklist(true, true, SetupFacts{}));
        // These two widths lie on either side of the switch to two columns; the exact limit is not
        // pinned here.
        QCOMPARE(dashboardChecklistColumns(700), 1);
        QCOMPARE(dashboardChecklistColumns(800), 2);
    }

    // "line" follows the live status unless the loaded facts hold it.
    void checklistFacts()
    {
        const CloudStatus live = liveStatus({{"line_configured", true}});
        // As long as the setup facts are not loaded the result stays empty, even though the live
        // status could already answer for "line".
        QVERIFY(!dashboardChecklistFacts(std::nullopt, live));
        auto facts = dashboardChecklistFacts(SetupFacts{{u"kb"_s, false}}, live);
        QCOMPARE(setupFact(*facts, u"line"_s), std::optional<bool>(true));
        // A loaded false beats a live true; the live value fills a gap and does not overwrite.
        facts = dashboardChecklistFacts(SetupFacts{{u"line"_s, false}}, live);
        QCOMPARE(setupFact(*facts, u"line"_s), std::optional<bool>(false));
        // Neither source knows "line", so the key is unknown. The check is for an empty optional:
        // a stored false would be present and fail it.
        QVERIFY(!setupFact(*dashboardChecklistFacts(SetupFacts{}, std::nullopt), u"line"_s));
    }

    void setupSteps()
    {
        // With no workspace the setup stands at its first step, and the button says start instead
        // of continue.
        SetupSteps s = dashboardSetupSteps(std::nullopt);
        QCOMPARE(s.steps[0].detail, u"設定店名"_s);
        QCOMPARE(s.current, 0);
        QCOMPARE(s.actionLabel, u"開始設定"_s);
        // Shop name and account name are both present, so the current step is the third one. A
        // failed deployment keeps it current and is described as something that can be resumed.
        Workspace w;
        w.shopName = u"小島咖啡"_s;
        w.status = u"failed"_s;
        w.cfAccountName = u"xiaodao"_s;
        s = dashboardSetupSteps(w);
        QCOMPARE(s.steps[2].detail, u"部署未完成，可以續跑"_s);
        QCOMPARE(s.current, 2);
        QCOMPARE(s.actionLabel, u"繼續設定"_s);
    }

    void cloudCard()
    {
        // Before a live status arrives the card falls back on the version stored in the workspace,
        // 0.9.0, and the pill says that the check is still running.
        Workspace w;
        w.status = u"deployed"_s;
        w.workerVersion = u"0.9.0"_s;
        CloudCardFigures c = dashboardCloudCard(w, std::nullopt, false, true);
        QCOMPARE(c.pill, u"檢查中"_s);
        QCOMPARE(c.rows[0].label, u"版本"_s); // no account row for a manager
        QCOMPARE(c.rows[0].value, u"0.9.0"_s);
        QCOMPARE(c.rows[1].value, u"尚未執行（每 5 分鐘）"_s);
        QVERIFY(!c.connectLineButton);

        // The version the service reports wins over the stored one. The account row now comes
        // first and moves the version to index 1; its value is a dash because the workspace has no
        // account name.
        const CloudStatus up = liveStatus({{"version", "0.10.1"}});
        c = dashboardCloudCard(w, up, true, true);
        QCOMPARE(c.pill, u"運作中"_s);
        QCOMPARE(c.rows[0].value, u"—"_s);
        QCOMPARE(c.rows[1].value, u"0.10.1"_s);
        QVERIFY(c.connectLineButton);
        // The same live status with both flags off: the button depends on who is looking, not just
        // on the state of the service.
        QVERIFY(!dashboardCloudCard(w, up, false, false).connectLineButton);

        // A substitute status is present but stands for a failed fetch. It has to read differently
        // from no status at all, which shows as still checking, and it brings the message for the
        // card.
        c = dashboardCloudCard(w, CloudStatus::substitute(u"連不上"_s), true, true);
        QCOMPARE(c.pill, u"無法連線"_s);
        QCOMPARE(c.message, u"連不上"_s);
    }

    void recent()
    {
        // A fixed "now" is passed in, so the ages do not depend on the clock of the machine that
        // runs the test.
        const QDateTime now(QDate(2026, 5, 2), QTime(12, 0));
        QCOMPARE(dashboardRecentAge(now.addSecs(-59 * 60), now), u"59 分鐘前"_s);
        // Hours are rounded down: 61 minutes are 1 hour.
        QCOMPARE(dashboardRecentAge(now.addSecs(-61 * 60), now), u"1 小時前"_s);
        // After more than a day the age gives way to a date and time, normally "5/1 11:00" here.
        // The expected text is formatted from the same instant, so a clock change in the local
        // zone cannot break the test.
        QCOMPARE(dashboardRecentAge(now.addSecs(-25 * 3600), now), now.addSecs(-25 * 3600).toString(u"M/d HH:mm"_s));
        // A time 5 minutes ahead, as clocks that disagree can produce, reads as just now and not
        // as a negative age.
        QCOMPARE(dashboardRecentAge(now.addSecs(300), now), u"剛剛"_s);
        QCOMPARE(dashboardRecentAge(std::nullopt, now), QString());

        // Switching off either flag takes one of the three entries away. Just the sizes are
        // compared, not which entry is left.
        const QList<AppNotification> feed = {note("handoff"), note("ai_alert"), note("booking_new")};
        QCOMPARE(dashboardRecentList(feed, false, true).size(), 2);
        QCOMPARE(dashboardRecentList(feed, true, false).size(), 2);
        QCOMPARE(dashboardNotificationTarget(u"booking_cancel"_s), u"bookings.calendar"_s);
        // An entry that leads nowhere has an empty target.
        QCOMPARE(dashboardNotificationTarget(u"test"_s), QString());
        QCOMPARE(dashboardRecentStyle(u"booking_cancel"_s).tone, StatusTone::danger);
    }

    void aiGauge_data()
    {
        QTest::addColumn<Json>("quota");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QString>("pill");
        // The gauge shows what is left, not what is used: 85 percent used gives 15%, which already
        // has the warning colour.
        QTest::newRow("85% used") << Json{{"used", 8500}, {"limit", 10000}, {"remaining", 1500}, {"percent", 85}}
                                  << u"15%"_s << int(GaugeColour::warning) << QString();
        QTest::newRow("all used") << Json{{"used", 10000}, {"limit", 10000}, {"percent", 100}}
                                  << u"0%"_s << int(GaugeColour::error) << QString();
        // The same figures as the row above: being switched off takes precedence over being used
        // up, in the colour as well as in the pill.
        QTest::newRow("disabled") << Json{{"used", 10000}, {"limit", 10000}, {"percent", 100}, {"enabled", false}}
                                  << u"0%"_s << int(GaugeColour::muted) << u"AI 已關閉"_s;
        // Degraded changes the pill alone; 90% left keeps the ordinary colour.
        QTest::newRow("degraded") << Json{{"used", 10}, {"limit", 100}, {"percent", 10}, {"degraded", true}}
                                  << u"90%"_s << int(GaugeColour::group) << u"暫停"_s;
        // A limit of 0 means no limit for an outside provider, so the value is a word and not a
        // percentage of zero.
        QTest::newRow("outside provider without limit")
            << Json{{"provider", "openai"}, {"ext_tokens_today", 1234}, {"ext_limit", 0}} << u"不限"_s
            << int(GaugeColour::group) << QString();
        // The outside provider is measured by its own members: 500 of 500 tokens leave 0%. The
        // pill speaks of the limit, where a degraded own quota speaks of a pause.
        QTest::newRow("outside provider at its limit")
            << Json{{"provider", "gemini"}, {"ext_tokens_today", 500}, {"ext_limit", 500}, {"ext_degraded", true}}
            << u"0%"_s << int(GaugeColour::error) << u"已達上限"_s;
    }
    void aiGauge()
    {
        QFETCH(Json, quota);
        QFETCH(QString, value);
        QFETCH(int, colour);
        QFETCH(QString, pill);
        // The dereference relies on each row being a quota that fromJson accepts. No shared quota
        // is passed; sharedAiGauge covers that side.
        const GaugeFigures g = dashboardAiGauge(*AiQuota::fromJson(quota), std::nullopt, u"Llama"_s);
        QCOMPARE(g.value, value);
        QCOMPARE(int(g.colour), colour);
        QCOMPARE(g.pill, pill);
        QVERIFY(g.clickable);
        QVERIFY(g.tooltip.startsWith(u"Llama · "_s));
    }

    void sharedAiGauge()
    {
        const AiQuota own = *AiQuota::fromJson({{"used", 3000}, {"limit", 10000}, {"remaining", 7000}, {"percent", 30}});
        // Usage adds up over the accounts: 3000 + 2000 + 2500 = 7500 of 10000, so 2,500 or 25% is
        // left, although this account's own quota says 7000. The pill counts this account and the
        // two parts.
        const SharedQuota whole(3000, 10000, {SharedQuotaPart(u"w2"_s, u"二店"_s, 2000.0), SharedQuotaPart(u"w3"_s, u"老店"_s, 2500.0)});
        GaugeFigures g = dashboardAiGauge(own, whole, QString());
        QCOMPARE(g.title, u"AI 今日剩餘（共用）"_s);
        QCOMPARE(g.value, u"25%"_s);
        QCOMPARE(g.subtitle, u"剩 2,500 / 10,000"_s);
        QCOMPARE(g.pill, u"3 個官方帳號共用"_s);
        QCOMPARE(g.tooltip, whole.summary() + u"\n每天 08:00 重置"_s);
        // A part without a figure makes the sum incomplete. The pill says so in place of the
        // number of accounts, and the tooltip runs to three lines.
        const SharedQuota partial(3000, 10000, {SharedQuotaPart(u"w2"_s, u"二店"_s, std::nullopt)});
        g = dashboardAiGauge(own, partial, QString());
        QCOMPARE(g.pill, u"部分用量無法取得"_s);
        QCOMPARE(g.tooltip.count(u'\n'), 2);
        QCOMPARE(dashboardAiGauge(own, std::nullopt, QString()).title, u"AI 今日剩餘"_s);
    }

    void lineGauge()
    {
        // No quota yet shows an ellipsis, which keeps "not known" apart from zero.
        GaugeFigures g = dashboardLineGauge(std::nullopt);
        QCOMPARE(g.value, u"…"_s);
        // Without a limit there is no share to draw, so the gauge is full and the subtitle tells
        // what was used.
        g = dashboardLineGauge(LineQuota::fromJson({{"type", "none"}, {"used", 1200}}));
        QCOMPARE(g.value, u"無上限"_s);
        QCOMPARE(g.fill, 100.0);
        QCOMPARE(g.subtitle, u"本月已用 1,200 則"_s);
        // Unlike the AI gauge, the value is the number of messages left, with a unit. The colour
        // still follows the share: 850 of 1000 used is a warning.
        g = dashboardLineGauge(LineQuota::fromJson({{"limit", 1000}, {"used", 850}, {"remaining", 150}}));
        QCOMPARE(g.value, u"150"_s);
        QCOMPARE(g.unit, u"則"_s);
        QCOMPARE(g.colour, GaugeColour::warning);
        g = dashboardLineGauge(LineQuota::fromJson({{"limit", 1000}, {"used", 1000}, {"remaining", 0}}));
        QCOMPARE(g.colour, GaugeColour::error);
        QVERIFY(!g.clickable);
        // The longer text gets the smaller size: five characters at 18 points, three at 22.
        QCOMPARE(dashboardGaugeValuePointSize(u"1,234"_s), 18);
        QCOMPARE(dashboardGaugeValuePointSize(u"85%"_s), 22);
    }

    void subtitle()
    {
        // The shop name comes before the second argument, which comes before the address; an empty
        // second argument is passed over. The role shows beside the shop name here, while the two
        // cases without one show no role.
        QCOMPARE(dashboardSubtitle(u"小島咖啡"_s, u"x"_s, u"a@b"_s, u"frontdesk"_s), u"小島咖啡 · 櫃台"_s);
        QCOMPARE(dashboardSubtitle(std::nullopt, QString(), u"a@b"_s, u"owner"_s), u"a@b"_s);
        QCOMPARE(dashboardSubtitle(std::nullopt, u"店"_s, u"a@b"_s, u"auditor"_s), u"店"_s);
    }
};

// Starts a QCoreApplication with no GUI, so the rules tested here must not need fonts or windows.
// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDashboardRules)
#include "tst_dashboard_rules.moc"
