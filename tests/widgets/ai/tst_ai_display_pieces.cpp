// The AI page's small views: the source badge, pills, dots, the document icon, the error view,
// the tester's bubbles, the model card, the quota explainer, the prompt help and the knowledge
// and misses cards.
#include "core/workspace_models.h"
#include "manual_clock.h"
#include "models/ai/ai_test_result.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_display_widgets.h"
#include "widgets/ai/ai_kb_cards.h"
#include "layout_check.h"
#include "models/ai/ai_list_models.h"
#include "widgets/ai/ai_list_rows.h"
#include "widgets/ai/ai_misses_tab.h"
#include "widgets/ai/ai_settings_cards.h"
#include "widgets/ai/ai_tester_bubbles.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QLayout>
#include <QPushButton>
#include <QLabel>
#include <QTextDocument>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Collects the text of each KitText below root, at any depth. Root itself is not among them, since
// findChildren looks at descendants only, and hidden ones are included: a text found here was
// built, but need not be visible.
QStringList texts(QWidget *root)
{
    QStringList out;
    for (KitText *t : root->findChildren<KitText *>())
        out << t->text();
    return out;
}

// Builds a reply with a fixed text. Attempts, sources, the booking intent and the fallback fields
// keep their defaults, so a test that needs them sets them on the returned value.
AiTestResult result(const QString &source, const QString &model, double neurons, qint64 ms)
{
    AiTestResult r;
    r.reply = "營業到晚上九點。";
    r.source = source;
    r.model = model;
    r.neuronsEst = neurons;
    r.ms = ms;
    return r;
}

} // namespace

// Each test builds its views from plain values and reads them back through their accessors. The
// clock stands still at noon UTC, so an age such as the three hours in missRows comes out the same
// whenever the test runs.
class TestAiDisplayPieces : public QObject {
    Q_OBJECT

    ManualClock clock{QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC)};

private Q_SLOTS:
    // A known source has its own label, icon and tooltip. An unknown one shows its raw key as the
    // label, with the help icon and no tooltip.
    void sourceBadges_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("tooltip");
        QTest::newRow("ai") << "ai" << "AI" << int(Icon::sparkle) << true;
        QTest::newRow("booking") << "booking" << "預約流程" << int(Icon::calendarCheck) << true;
        QTest::newRow("fallback") << "fallback" << "轉人工" << int(Icon::agent) << true;
        QTest::newRow("skip_keyword") << "skip_keyword" << "不回覆" << int(Icon::block) << true;
        QTest::newRow("timeout") << "timeout" << "timeout" << int(Icon::help) << false;
        // "AI" is not the known key "ai", so it is treated as unknown. Both badges read "AI"; the
        // icon and the missing tooltip tell them apart.
        QTest::newRow("keys compare exactly") << "AI" << "AI" << int(Icon::help) << false;
    }

    void sourceBadges()
    {
        QFETCH(QString, source);
        QFETCH(QString, label);
        QFETCH(int, icon);
        QFETCH(bool, tooltip);
        AiSourceBadge badge(source);
        QCOMPARE(badge.label(), label);
        QCOMPARE(int(badge.icon()), icon);
        QVERIFY(badge.hasIcon());
        QCOMPARE(!badge.toolTip().isEmpty(), tooltip);
        // The help icon appears only in the rows of unknown sources, so it selects the badges that
        // must have the neutral colours.
        if (icon == int(Icon::help)) { // neutral
            QCOMPARE(badge.background(), currentTokens().subtleFill);
            QCOMPARE(badge.foreground(), currentScheme().onSurfaceVariant);
        }
    }

    void dotsAndChips()
    {
        QCOMPARE(AiDots(3).filledCount(), 3);
        // The filled count is held at five: asking for 7 fills 5.
        QCOMPARE(AiDots(7).filledCount(), 5);
        QCOMPARE(AiDots(0).filledCount(), 0);
        QCOMPARE(AiDots(2).sizeHint(), QSize(47, 7));
        AiMetaChip chip(QIcon(), "1,200 ms", "回覆耗時");
        QVERIFY(chip.toolTip().contains("回覆耗時"));
    }

    // The rows pin three rules: the label is dropped at size 32 but there at 36 and 40, the
    // extension is matched whatever its case, and dimming overrides the colour of the file type.
    void docIcons_data()
    {
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("dimmed");
        QTest::addColumn<QString>("pair"); // "danger", a group key, or "faint"
        QTest::addColumn<bool>("labelled");
        QTest::newRow("pdf at 32") << true << "pdf" << 32 << false << "danger" << false;
        QTest::newRow("pdf at 40") << true << "pdf" << 40 << false << "danger" << true;
        QTest::newRow("upper-case PDF") << true << "PDF" << 36 << false << "danger" << true;
        // The same file type and size as the row above, but dimmed: the colour turns faint while
        // the label stays.
        QTest::newRow("disabled pdf") << true << "pdf" << 36 << true << "faint" << true;
        QTest::newRow("word") << true << "docx" << 40 << false << "service" << true;
        QTest::newRow("csv") << true << "csv" << 40 << false << "settings" << true;
        QTest::newRow("typed text") << false << "" << 40 << false << "ai" << true;
    }

    void docIcons()
    {
        QFETCH(bool, isFile);
        QFETCH(QString, ext);
        QFETCH(int, size);
        QFETCH(bool, dimmed);
        QFETCH(QString, pair);
        QFETCH(bool, labelled);
        KbDocIcon icon(isFile, ext, size, dimmed);
        QCOMPARE(icon.showsLabel(), labelled);
        const AppTheme &th = currentTheme();
        // The expected colour is looked up in the current theme, so the rows can hold names. A
        // name other than "danger" and "faint" is taken as a group key.
        QColor solid;
        if (pair == "danger")
            solid = toneSolid(th, StatusTone::danger);
        else if (pair == "faint")
            solid = th.tokens.textFaint;
        else
            solid = th.tokens.groupColor(pair).solid;
        QCOMPARE(icon.solidColor(), solid);
        // The label is upper case for both "pdf" and "PDF". The row at size 32 is checked as well:
        // label() still gives the text there, though showsLabel() is false.
        if (isFile && ext.toLower() == "pdf")
            QCOMPARE(icon.label(), "PDF");
    }

    void errorView()
    {
        int retries = 0;
        // The last argument asks for the compact form, which has a margin of 16 on each side. The
        // full form below leaves it out and has no margins.
        AiErrorView compact("載入失敗", "連線逾時", [&retries] { ++retries; }, true);
        QCOMPARE(compact.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
        QCOMPARE(compact.retryButton()->text(), "重試");
        compact.retryButton()->click();
        QCOMPARE(retries, 1);
        // Without an action this view still has its retry button, unlike ErrorBubble, which then
        // has none.
        AiErrorView full("無法載入知識庫", "連線逾時", {});
        QCOMPARE(full.layout()->contentsMargins(), QMargins());
        QCOMPARE(full.retryButton()->text(), "重試");
        full.retryButton()->click(); // no action: nothing happens
    }

    void replyTags_data()
    {
        QTest::addColumn<AiTestResult>("reply");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("noSourcesLine");
        // Nothing was spent, so there is no Neurons tag, and 1200 ms is written with a thousands
        // separator.
        QTest::newRow("hand-over") << result("handoff", "", 0, 1200) << QStringList{"轉人工", "1,200 ms"} << false;
        // The model id is split at its colon: "openai" becomes the provider's display name and the
        // rest is kept as it is. An AI answer without sources also gets the line that says so; the
        // other two replies have no sources either, but do not get it.
        QTest::newRow("generated") << result("ai", "openai:gpt-4o-mini", 12.5, 900)
                                   << QStringList{"AI", "OpenAI · gpt-4o-mini", "900 ms", "≈ 12.5 Neurons"} << true;
        // Naming a model is not enough for a model tag: with 0 neurons on a booking reply, only
        // the source and the time are left.
        QTest::newRow("booking with a model but nothing spent")
            << result("booking", "@cf/meta/llama-3.1-8b-instruct-fast", 0, 40) << QStringList{"預約流程", "40 ms"}
            << false;
    }

    void replyTags()
    {
        QFETCH(AiTestResult, reply);
        QFETCH(QStringList, tags);
        QFETCH(bool, noSourcesLine);
        int opened = 0;
        ReplyBubble bubble(reply, [&opened] { ++opened; });
        QCOMPARE(bubble.tagLabels(), tags);
        QCOMPARE(texts(&bubble).contains("沒有引用知識庫內容"), noSourcesLine);
        // result() sets no attempts, no error and no booking intent, so none of these optional
        // parts is built.
        QVERIFY(!bubble.attemptLine());
        QVERIFY(!bubble.noteLine());
        QVERIFY(!bubble.intentCard());
        // A model's answer may contain markup; as plain text it is shown character by character
        // and not rendered.
        QCOMPARE(bubble.replyView()->textFormat(), Qt::PlainText);
    }

    // First a reply with its optional details filled in, then one with almost none, to show when
    // the attempt line, the note and the booking card appear.
    void replyDetails()
    {
        AiTestResult r = result("ai", "@cf/meta/llama-3.1-8b-instruct-fast", 3, 800);
        // With the text cleared, the bubble has to show its placeholder in place of an empty view.
        r.reply.clear();
        AiAttempt failed;
        failed.model = "openai:gpt-4o";
        failed.provider = "openai";
        failed.error = "timeout";
        failed.ms = 15000;
        AiAttempt ok;
        ok.model = r.model;
        ok.provider = "workers_ai";
        ok.ok = true;
        ok.ms = 800;
        // The order counts: the attempt line numbers the attempts as they are listed, and the
        // first one's failure decides the line's colour.
        r.attempts = {failed, ok};
        // The first title contains markup and the second source has no document id; both must
        // still get a chip.
        r.sources = {{7, "<b>價目表</b>"}, {std::nullopt, "營業時間"}};
        BookingIntent intent;
        intent.action = "book";
        intent.period = "evening";
        r.bookingIntent = intent;
        int opened = 0;
        ReplyBubble bubble(r, [&opened] { ++opened; });
        QCOMPARE(bubble.replyView()->text(), "（沒有回覆內容）");
        QVERIFY(bubble.attemptLine());
        // A failed attempt gives its reason and no time, so the 15000 ms do not appear. A
        // successful one gives its time in seconds: 800 ms becomes 0.8.
        QCOMPARE(bubble.attemptLine()->text(), "① OpenAI gpt-4o：逾時 → ② Cloudflare Llama 3.1 8B：成功 0.8 秒");
        // The first attempt failed: the warning colours.
        QCOMPARE(bubble.attemptLine()->currentColor(), currentTokens().onWarningContainer);
        QCOMPARE(bubble.sourceChips().size(), 2);
        // Qt renders a tooltip that looks like HTML as rich text, so the title has to be escaped
        // for its <b> to be read as typed.
        QVERIFY(bubble.sourceChips().first()->toolTip().contains("知識庫文件：&lt;b&gt;價目表&lt;/b&gt;"));
        // This is the chip of the source without an id: it can be clicked and runs the callback
        // like one with an id.
        bubble.sourceChips().last()->click();
        QCOMPARE(opened, 1);
        QVERIFY(bubble.intentCard());
        // The period key "evening" is turned into words and marked as a preference, not as a fixed
        // time.
        QVERIFY(texts(bubble.intentCard()).contains("晚上（時段偏好）"));

        // An action alone makes no card; an empty attempt list with a failed outside model, a note.
        AiTestResult bare = result("handoff", "", 0, 10);
        BookingIntent cancel;
        cancel.action = "cancel";
        bare.bookingIntent = cancel;
        // With no attempts listed, the fallback flag and the error are all there is to tell of the
        // failed model. The note is made from them, and "quota" selects the reason in its
        // brackets.
        bare.fallbackUsed = true;
        bare.error = "quota";
        ReplyBubble noCard(bare, {});
        QVERIFY(!noCard.intentCard());
        QVERIFY(noCard.noteLine());
        QCOMPARE(noCard.noteLine()->text(), "外部模型失敗（供應商額度或餘額不足），這次改用 Cloudflare 模型回答");
    }

    void otherBubbles()
    {
        // What the user typed is shown as plain text too, so the tags stay visible.
        UserBubble user("<i>幾點開門</i>");
        QCOMPARE(user.textView()->textFormat(), Qt::PlainText);
        QCOMPARE(user.layout()->contentsMargins().left(), 80);
        int retries = 0;
        ErrorBubble withRetry("連線逾時", [&retries] { ++retries; });
        QVERIFY(withRetry.retryButton());
        QCOMPARE(withRetry.retryButton()->text(), "重試");
        withRetry.retryButton()->click();
        QCOMPARE(retries, 1);
        // No action means no button at all: retryButton() returns null, so callers have to check
        // it.
        QVERIFY(!ErrorBubble("連線逾時", {}).retryButton());
        TypingBubble typing;
        QVERIFY(texts(&typing).contains("回覆中…"));
    }

    void modelCards()
    {
        // The test relies on the order of this list: entry 0 carries the recommended badge and
        // entry 4 the one advising against live service.
        const auto &all = AiModelOption::all();
        int taps = 0;
        ModelCard first(all[0], true, true, [&taps] { ++taps; });
        QCOMPARE(first.badgeLabels(), (QStringList{"建議", "每天約 600 則"}));
        QTest::mouseClick(&first, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // With both flags false, the click below must not reach the callback, so taps stays at 1.
        // The card is nevertheless drawn at full opacity.
        ModelCard thinking(all[4], false, false, [&taps] { ++taps; });
        QCOMPARE(thinking.badgeLabels(), QStringList{"不建議即時客服"});
        QTest::mouseClick(&thinking, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(thinking.contentOpacity(), 1.0);
        // A copy is changed, as the list is shared and const. Without a short name the card falls
        // back to the full title.
        AiModelOption unnamed = all[1];
        unnamed.shortName.clear();
        ModelCard titled(unnamed, false, true, {});
        QCOMPARE(titled.findChild<KitText *>("modelCardTitle")->text(), unnamed.title);
    }

    void explainerColumns()
    {
        QCOMPARE(QuotaExplainer::notes().size(), 4);
        QuotaExplainer explainer;
        explainer.show();
        // The space around the notes is measured and not assumed. Adding it to a wanted width, as
        // the loop does, gives the notes area exactly that width, whatever the margins are.
        const int padding = explainer.width() - explainer.notesArea()->width();
        // Both sides of the switch: at 759 the notes are in one column, at 760 in two.
        for (const auto &[area, columns] : {std::pair{759, 1}, std::pair{760, 2}}) {
            explainer.resize(area + padding, 400);
            // The layout may be redone through a posted event, so events are processed before the
            // new width and columns are read.
            QCoreApplication::processEvents();
            QCOMPARE(explainer.notesArea()->width(), area);
            QCOMPARE(explainer.columns(), columns);
        }
        // Each note reads as one paragraph, its title and an ideographic space before its text.
        const auto notes = explainer.findChildren<QLabel *>("quotaNoteText");
        QCOMPARE(notes.size(), 4);
        // The label holds rich text. Passing it through a document leaves the text a reader sees,
        // so the comparison does not depend on the markup.
        QTextDocument shown;
        shown.setHtml(notes.first()->text());
        QCOMPARE(shown.toPlainText(), "每日免費 10,000\u3000Cloudflare 每日免費 10,000 Neurons（台灣時間 08:00 重置），"
                                      "同一個 Cloudflare 帳號的其他 Worker 也會用到。");
    }

    void promptHelp()
    {
        QStringList inserted;
        int applied = 0;
        PromptSideHelp unnamed("", [&inserted](const QString &t) { inserted << t; }, [&applied] { ++applied; }, true,
                               {});
        QVERIFY(texts(&unnamed).contains("回覆時換成店家名稱。目前尚未填寫店名，會換成「本店」——請到「設定 › 店家資料」填寫。"));
        QVERIFY(!unnamed.applyButton()->isEnabled()); // the template is in use
        QVERIFY(unnamed.findChild<StatusPill *>("promptTemplateInUse"));
        QCOMPARE(unnamed.snippetRows().size(), 5);
        // A click on a row hands over the whole snippet, with its leading dash and its line break,
        // ready to be inserted as a line of the prompt.
        QTest::mouseClick(unnamed.snippetRows()[3], Qt::LeftButton);
        QCOMPARE(inserted, QStringList{"- 遇到抱怨、退款、客訴或你不確定的問題，請只輸出 [[HANDOFF]]。\n"});
        // The preview is cut short: four lines of the template and a fifth with just an ellipsis.
        const QStringList preview = PromptSideHelp::templatePreview().split('\n');
        QCOMPARE(preview.size(), 5);
        QCOMPARE(preview.last(), "…");

        // Here the template is not in use, so the pill is gone; the apply button is still
        // disabled, for a different reason than above.
        PromptSideHelp named("小島咖啡", {}, {}, false, {});
        QVERIFY(texts(&named).contains("回覆時換成店家名稱，目前是「小島咖啡」。"));
        QVERIFY(!named.applyButton()->isEnabled()); // no action
        QVERIFY(!named.findChild<StatusPill *>("promptTemplateInUse"));

        int taps = 0;
        TokenButton token("{店名}", [&taps] { ++taps; });
        QVERIFY(token.toolTip().contains("在游標處插入 {店名}"));
        token.click();
        QCOMPARE(taps, 1);
        // A token without an action is disabled, so it cannot be pressed to no effect.
        QVERIFY(!TokenButton("[[HANDOFF]]", {}).isEnabled());
        // families() returns what the font asks for, not what the system found, so this holds on a
        // machine without that font.
        QCOMPARE(aiTokenFont().families().first(), "Menlo");
    }

    void contextMeter_data()
    {
        QTest::addColumn<qint64>("chars");
        QTest::addColumn<std::optional<qint64>>("limit");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("note");
        // 9000 of 6000 characters is 150%. The note turns it round and gives the share that fits:
        // 6000 / 9000, rounded to 67%.
        QTest::newRow("over") << qint64(9000) << std::optional<qint64>(6000) << "150%" << true << "約 67% 內容";
        // Exactly full does not count as over: that takes more characters than the limit.
        QTest::newRow("at the limit") << qint64(6000) << std::optional<qint64>(6000) << "100%" << false
                                      << "全部內容都會提供給 AI 參考";
        // While the limit is unknown, 6000 is assumed, which makes 3000 characters 50%.
        QTest::newRow("settings not loaded") << qint64(3000) << std::optional<qint64>() << "50%" << false << "";
        QTest::newRow("empty") << qint64(0) << std::optional<qint64>(6000) << "0%" << false << "";
        // 100000 / 6000 would be about 1667%; the figure is held at 999%.
        QTest::newRow("capped") << qint64(100000) << std::optional<qint64>(6000) << "999%" << true << "";
    }

    void contextMeter()
    {
        QFETCH(qint64, chars);
        QFETCH(std::optional<qint64>, limit);
        QFETCH(QString, centre);
        QFETCH(bool, over);
        QFETCH(QString, note);
        ContextMeter meter(chars, limit, 3, 4, {});
        QCOMPARE(meter.figures().centreText(), centre);
        QCOMPARE(meter.figures().over, over);
        QVERIFY(meter.noteText().contains(note));
        auto *pct = meter.findChild<KitText *>("contextPercent");
        // The colour follows the over flag and not the percentage, so a meter at exactly 100%
        // keeps the AI group's colour.
        QCOMPARE(pct->currentColor(), over ? currentTokens().warning : currentTokens().groupColor("ai").solid);
        // The assumed limit is also stated in the card's text.
        if (!limit)
            QVERIFY(texts(&meter).contains("6,000"));
    }

    void quotaCard_data()
    {
        QTest::addColumn<bool>("degraded");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("state");
        // Degraded takes precedence: the card says paused even though AI is switched off as well.
        QTest::newRow("degraded while off") << true << false << int(AiQuotaCard::State::paused);
        QTest::newRow("on") << false << true << int(AiQuotaCard::State::open);
        QTest::newRow("off") << false << false << int(AiQuotaCard::State::off);
    }

    void quotaCard()
    {
        QFETCH(bool, degraded);
        QFETCH(bool, enabled);
        QFETCH(int, state);
        AiQuota q;
        q.used = 950;
        q.limit = 10000;
        q.percent = 9.5;
        q.enabled = enabled;
        q.degraded = degraded;
        int taps = 0;
        AiQuotaCard card(q, [&taps] { ++taps; });
        QCOMPARE(int(card.state()), state);
        // An open quota has no pill, so the lookup gives null, which the comparison treats as an
        // empty label.
        auto *pill = card.findChild<StatusPill *>();
        QCOMPARE(pill ? pill->label() : QString(), state == int(AiQuotaCard::State::paused) ? "已暫停"
                                                   : state == int(AiQuotaCard::State::off)  ? "AI 已關閉"
                                                                                            : QString());
        // The card reacts to a click in each of the three states, paused and off included.
        QTest::mouseClick(&card, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The caption keeps a decimal only when there is one: 9.5 stays 9.5%, 10 is written 10%
        // and not 10.0%.
        QCOMPARE(AiQuotaCard::caption(9.5), "已用 9.5%・每天台灣時間 08:00 重置");
        QCOMPARE(AiQuotaCard::caption(10), "已用 10%・每天台灣時間 08:00 重置");
    }

    void uploadAndTips()
    {
        int uploads = 0;
        // A card without a callback counts as busy: its button is disabled and a click on its area
        // has no effect.
        UploadCard busy({});
        QVERIFY(!busy.button()->isEnabled());
        QTest::mouseClick(busy.area(), Qt::LeftButton);
        UploadCard ready([&uploads] { ++uploads; });
        ready.button()->click();
        QTest::mouseClick(ready.area(), Qt::LeftButton);
        // The button and the area run the same callback, once each.
        QCOMPARE(uploads, 2);
        // Each button depends on its own callback: the first is empty, so the sample button is
        // disabled, while the tester button works.
        TipsCard tips({}, [] {});
        QVERIFY(!tips.sampleButton()->isEnabled());
        QVERIFY(tips.testerButton()->isEnabled());
    }

    // A question's row as painted: its texts, its spinner while busy, and a click that runs its
    // tap (in the list beside the detail) or its buttons (in the list alone).
    void missRows()
    {
        AiMiss miss;
        miss.id = 4;
        miss.question = "<b>可以帶狗狗嗎？</b>";
        miss.count = 3;
        miss.reason = "timeout";
        miss.lastAt = clock.now().toSecsSinceEpoch() - 3 * 3600;
        // The second question differs only in its id and status, so what differs between the rows
        // comes from being resolved or busy.
        AiMiss other = miss;
        other.id = 5;
        other.status = "resolved";
        AiMissListModel model;
        model.setMisses({miss, other});
        // Busy is kept by question id, so only the first row is busy.
        model.setBusy({miss.id});
        // The view owns neither its model nor its delegate. Both are declared before the window,
        // so they are destroyed after it and the list does not outlive them.
        MissRowDelegate delegate(&clock);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *list = new AiRowList;
        list->setItemDelegate(&delegate);
        list->setModel(&model);
        layout->addWidget(list);
        window.resize(600, 400);
        window.show();
        // The rectangles and clicks below need a laid-out list, so the test waits until the window
        // is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(model.index(0).data().toString(), miss.question); // drawn as it is, never as markup
        QCOMPARE(delegate.statusText(miss), "回覆逾時・3 小時前");
        QVERIFY(model.index(0).data(AiRowsModel::BusyRole).toBool());
        // The row above the last has the divider under it: one pixel more than the last.
        QCOMPARE(list->rowRect(0).height(), list->rowRect(1).height() + 1);

        QSignalSpy taps(list, &AiRowList::rowActivated);
        QSignalSpy parts(list, &AiRowList::partActivated);
        // Row 0 is busy, yet without buttons its tap still works: busy disables the buttons, not
        // the row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
        QCOMPARE(taps.size(), 1);

        delegate.setWithActions(true);
        // The delegate's switch changes what a row contains without the model reporting a change,
        // so the list is laid out again before the button rectangles are read.
        list->doItemsLayout();
        const QRect ignore = list->partRect(0, MissRowDelegate::ignorePart);
        const QRect reopen = list->partRect(1, MissRowDelegate::reopenPart);
        QVERIFY(!ignore.isEmpty() && !reopen.isEmpty());
        // An empty rectangle means that the row has no such part: a resolved question can be
        // reopened but not answered.
        QVERIFY(list->partRect(1, MissRowDelegate::answerPart).isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ignore.center());
        QCOMPARE(parts.size(), 0); // busy: its buttons are disabled
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, reopen.center());
        QCOMPARE(parts.size(), 1);
        // The signal's second argument is the part that was pressed.
        QCOMPARE(parts.last().at(1).toInt(), int(MissRowDelegate::reopenPart));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).center() - QPoint(100, 0));
        QCOMPARE(taps.size(), 1); // a resolved question's row has no tap in the list alone
        QVERIFY(checkLayout(&window, "ai-miss-rows"));
    }
};

// QTEST_MAIN creates the application object that these widgets need before the first test runs.
QTEST_MAIN(TestAiDisplayPieces)
#include "tst_ai_display_pieces.moc"
