// Renders every display piece of the AI page — the shared small views, the tester's bubbles, the
// settings and prompt cards, the usage cards and the knowledge and misses cards — in the light
// and the dark theme to PNG files ("screenshots/ai" beside this test) for review by eye, and
// checks that each picture shows something.
#include "core/workspace_models.h"
#include "manual_clock.h"
#include "screenshot_gallery.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_display_widgets.h"
#include "widgets/ai/ai_kb_cards.h"
#include "models/ai/ai_list_models.h"
#include "widgets/ai/ai_list_rows.h"
#include "widgets/ai/ai_misses_tab.h"
#include "widgets/ai/ai_settings_cards.h"
#include "widgets/ai/ai_tester_bubbles.h"
#include "widgets/ai/ai_usage_card.h"
#include "widgets/common/shared_quota.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <map>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

using Stage = ShotStage;

// Gives the usage card fixed sibling figures: combine() passes the card's own amount and limit
// through and adds two other shops, one with the figure 2,400 and one with no figure, so a single
// picture covers both cases.
class SiblingQuota : public SharedQuotaController {
public:
    SiblingQuota() : SharedQuotaController(nullptr, {}, nullptr) {}
    std::optional<SharedQuota> combine(double own, double limit) override
    {
        return SharedQuota(own, limit, {{u"ws-2"_s, u"二店"_s, 2400.0}, {u"ws-3"_s, u"三店"_s, std::nullopt}});
    }
};

// This instant is 59 minutes, or 3,540 seconds, before the UTC midnight that usage() sets as the
// reset time. Fixing it keeps the time texts from depending on when the test runs.
const qint64 kNow = QDateTime(QDate(2025, 3, 14), QTime(23, 1), Qt::UTC).toSecsSinceEpoch();

// Fills sources, attempts and a booking intent at once, so that one bubble has to lay them all out
// together. The wide and the narrow tester stages both use it, so a change here alters both
// pictures.
AiTestResult richReply()
{
    AiTestResult r;
    r.reply = u"我們每天 10:00–21:00 營業，週一公休。\n附近有付費停車場，步行約 2 分鐘。"_s;
    r.source = u"ai"_s;
    r.model = u"@cf/meta/llama-3.1-8b-instruct-fast"_s;
    r.ms = 1840;
    r.neuronsEst = 18.4;
    r.sources = {{3, u"營業時間與公休"_s}, {5, u"交通與停車（很長的標題會被截斷在兩百六十像素以內）"_s}};
    // The attempts are in the order they would happen: the first model gives up with a timeout
    // after 15,000 ms, the second answers in 1,840 ms. The second repeats the model and the time
    // of the reply itself, so the two places have to change together.
    AiAttempt failed;
    failed.model = u"openai:gpt-4o-mini"_s;
    failed.provider = u"openai"_s;
    failed.error = u"timeout"_s;
    failed.ms = 15000;
    AiAttempt ok;
    ok.model = r.model;
    ok.provider = u"workers_ai"_s;
    ok.ok = true;
    ok.ms = 1840;
    r.attempts = {failed, ok};
    BookingIntent intent;
    intent.action = u"book"_s;
    intent.service = u"剪髮"_s;
    intent.date = u"2025-03-15"_s;
    intent.period = u"afternoon"_s;
    intent.quantity = 2;
    r.bookingIntent = intent;
    return r;
}

// The figures agree with one another but are not computed: 7,920 of 10,000 is 79.2 percent, just
// under the 80 the cards are given, and 210,000 + 48,000 tokens are 86 percent of 300,000.
// Changing an amount means changing its percentage by hand.
AiUsage usage()
{
    AiUsage u;
    u.dateUtc = u"2025-03-14"_s;
    u.usedNeurons = 7920;
    u.limit = 10000;
    u.percent = 79.2;
    u.resetAt = QDateTime(QDate(2025, 3, 15), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    // Skips i = 1, 5, 9 and 13, which leaves gaps on 2, 6, 10 and 14 March. The ten days that
    // remain rise from 600 on the 1st to 600 + 12 × 480 = 6,360 on the 13th. The last gap is the
    // very date handed to the history card.
    for (int i = 0; i < 14; ++i)
        if (i % 4 != 1)
            u.history << UsageDay{QDate(2025, 3, 1 + i).toString(Qt::ISODate), 600.0 + i * 480, 12 + i};
    AiExternalUsage e;
    e.provider = u"openai"_s;
    e.model = u"gpt-4o-mini"_s;
    e.limitTokens = 300000;
    e.percent = 86;
    e.calls = 41;
    e.inTokens = 210000;
    e.outTokens = 48000;
    e.errors = 2;
    e.fallbacks = 1;
    e.costUsd = 0.0612;
    u.external = e;
    return u;
}

// Pairs each picture's name with a function that builds its stage. The widgets come into being
// only when such a function is called, and each call returns a newly allocated stage.
const ShotGallery &gallery()
{
    // The lambdas below capture nothing and can still use these two because they are static. They
    // also outlive the call that hands their addresses to the widgets, and being made before the
    // map, they are destroyed after it.
    static ManualClock clock(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    static SiblingQuota siblings;
    static const ShotGallery views{
        {u"shared"_s,
         [] {
             auto *s = new Stage(640);
             s->row({new AiSourceBadge(u"ai"_s), new AiSourceBadge(u"booking"_s), new AiSourceBadge(u"handoff"_s),
                     new AiSourceBadge(u"disabled"_s), new AiSourceBadge(u"timeout"_s)});
             // The scheme is read when the stage is built, not when the gallery is filled, so the
             // pill takes the colours of the theme in force at that moment.
             s->row({new AiPill(u"無法上傳"_s, currentScheme().errorContainer, currentScheme().onErrorContainer,
                                lineIcon(Icon::block)),
                     new AiMetaChip(lineIcon(Icon::schedule), u"1,200 ms"_s, u"回覆耗時"_s), new AiDots(3),
                     new AiDots(5)});
             s->add(new AiOverline(u"OpenAI・12 個模型"_s));
             s->row({new KbDocIcon(true, u"pdf"_s, 40), new KbDocIcon(true, u"docx"_s, 40),
                     new KbDocIcon(true, u"md"_s, 36), new KbDocIcon(true, u"pdf"_s, 36, true),
                     new KbDocIcon(false, {}, 40), new KbDocIcon(true, u"pdf"_s, 32)});
             s->add(new AiErrorView(u"無法取得用量"_s, u"連線逾時，請稍後再試。"_s, [] {}, true));
             return s;
         }},
        {u"tester"_s,
         [] {
             auto *s = new Stage(820);
             s->add(new UserBubble(u"你們幾點開門？附近好停車嗎？"_s));
             s->add(new ReplyBubble(richReply(), [] {}));
             // Unlike the rich reply, this one has no sources, attempts or intent, but carries a
             // fallback mark and an error.
             AiTestResult handoff;
             handoff.source = u"handoff"_s;
             handoff.reply = u"已為您轉接真人客服，請稍候。"_s;
             handoff.ms = 1200;
             handoff.fallbackUsed = true;
             handoff.error = u"quota"_s;
             s->add(new ReplyBubble(handoff, [] {}));
             s->add(new ErrorBubble(u"無法連線到雲端客服"_s, [] {}));
             s->add(new TypingBubble);
             s->row({new AiAvatar});
             return s;
         }},
        {u"settings-cards"_s,
         [] {
             auto *s = new Stage(860);
             const auto &all = AiModelOption::all();
             // The indexes need a list of at least five models. The three cards show the flag
             // pairs true/true, false/true and false/false.
             s->row({new ModelCard(all[0], true, true, [] {}), new ModelCard(all[4], false, true, [] {}),
                     new ModelCard(all[2], false, false, [] {})});
             s->add(new QuotaExplainer);
             s->row({new TokenButton(u"{店名}"_s, [] {}), new TokenButton(u"[[HANDOFF]]"_s, {})});
             return s;
         }},
        {u"prompt-help"_s,
         [] {
             auto *s = new Stage(360);
             s->add(new PromptSideHelp(u"小島咖啡"_s, [](const QString &) {}, [] {}, false, [] {}));
             return s;
         }},
        {u"usage"_s,
         [] {
             auto *s = new Stage(900);
             const AiUsage u = usage();
             s->add(new AiExternalUsageCard(*u.external));
             auto *pair = new QWidget;
             auto *h = new QHBoxLayout(pair);
             h->setContentsMargins(0, 0, 0, 0);
             h->setSpacing(16);
             // The stretch factors share the row 5 to 7, and the top alignment lets the shorter
             // card keep its own height instead of growing to match the other.
             h->addWidget(new AiUsageCard(u, 80, [] {}, false, u"Cloudflare 免費額度（今日）"_s, kNow, &siblings), 5,
                          Qt::AlignTop);
             h->addWidget(new AiUsageHistoryCard(u, 186, QDate(2025, 3, 14)), 7, Qt::AlignTop);
             s->add(pair);
             // A copy with the allowance used up. The limit, the history and the reset time stay
             // as in the first card, and no siblings are passed this time.
             AiUsage spent = u;
             spent.degraded = true;
             spent.percent = 100;
             spent.usedNeurons = 10000;
             s->add(new AiUsageCard(spent, 80, [] {}, true, u"今日 AI 用量"_s, kNow));
             return s;
         }},
        // The same views in a narrow column, where long texts must wrap instead of being cut off.
        {u"usage-narrow"_s,
         [] {
             auto *s = new Stage(340);
             const AiUsage u = usage();
             s->add(new AiUsageCard(u, 80, [] {}, false, u"Cloudflare 免費額度（今日）"_s, kNow, &siblings));
             s->add(new AiExternalUsageCard(*u.external));
             s->add(new AiUsageHistoryCard(u, 186, QDate(2025, 3, 14)));
             return s;
         }},
        {u"tester-narrow"_s,
         [] {
             auto *s = new Stage(380);
             s->add(new ReplyBubble(richReply(), [] {}));
             return s;
         }},
        {u"settings-cards-narrow"_s,
         [] {
             auto *s = new Stage(320);
             const auto &all = AiModelOption::all();
             s->add(new ModelCard(all[0], true, true, [] {}));
             s->add(new ModelCard(all[4], false, true, [] {}));
             s->add(new QuotaExplainer);
             return s;
         }},
        {u"knowledge"_s,
         [] {
             auto *s = new Stage(380);
             s->add(new ContextMeter(9000, 6000, 5, 6, [] {}));
             AiQuota q;
             q.used = 8250;
             q.limit = 10000;
             q.percent = 82.5;
             s->add(new AiQuotaCard(q, [] {}));
             s->add(new UploadCard([] {}));
             s->add(new TipsCard([] {}, [] {}));
             return s;
         }},
        {u"misses"_s,
         [] {
             auto *s = new Stage(560);
             // Nothing here advances the clock, so this equals kNow. The ages follow from it: 600
             // seconds is ten minutes and 3 × 86,400 is three days. The delegate gets the same
             // clock, so the ages it works out stay fixed too.
             const qint64 now = clock.now().toSecsSinceEpoch();
             AiMiss hot;
             hot.id = 1;
             hot.question = u"可以帶狗狗進去嗎？有沒有寵物友善的座位？"_s;
             hot.count = 5;
             hot.lastAt = now - 600;
             // A copy keeps whatever is not overwritten: `done` below still has the question and
             // the time of `hot`. The ids must differ, because the selected and the busy rows are
             // named by id.
             AiMiss failed = hot;
             failed.id = 2;
             failed.question = u"週一有開嗎？"_s;
             failed.count = 1;
             failed.reason = u"timeout"_s;
             failed.lastAt = now - 3 * 86400;
             AiMiss done = hot;
             done.id = 3;
             done.status = u"resolved"_s;
             done.count = 3;
             auto *list = new AiRowList;
             auto *model = new AiMissListModel(list);
             model->setMisses({hot, failed, done});
             model->setSelectedId(hot.id);
             model->setBusy({failed.id});
             // In Qt a view owns neither its model nor its delegate, so both get the list as their
             // parent and are deleted with it.
             list->setItemDelegate(new MissRowDelegate(&clock, list));
             list->setModel(model);
             list->setFitToRows(true);
             s->add(list);
             return s;
         }},
    };
    return views;
}

} // namespace

class TestAiDisplayScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/ai"_s);
        // When a check in initTestCase() fails, Qt Test skips the test functions, so render() can
        // count on `run` being set.
        QVERIFY(!run->dir().isEmpty());
    }

    // Ends the run inside the last slot Qt Test calls, rather than later in the destructor of the
    // test object.
    void cleanupTestCase() { run.reset(); }
    // Qt Test calls this before render(), then runs render() once for every row added here.
    void render_data() { ScreenshotRun::addRows(gallery()); }
    void render() { run->render(gallery()); }
};

QTEST_MAIN(TestAiDisplayScreenshots)
#include "tst_ai_display_screenshots.moc"
