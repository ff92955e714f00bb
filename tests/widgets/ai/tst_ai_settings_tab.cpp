/*
 * Exercises the AI settings tab as a whole against a scripted cloud: what it loads, how the usage
 * row is arranged, and how the form validates, tests and saves its draft. The fakes are filled
 * first, then the workspace is signed in, which builds the two stores, and then the tab is opened
 * on them. The knowledge store is shared with the form, so changing it directly shows whether the
 * form follows. Further tests build the model grid and the dialog for a model id without any tab.
 */
#include "fake_ai_service.h"
#include "fake_cloud_service.h"
#include "fake_settings_service.h"
#include "layout_check.h"
#include "test_util.h"
#include "widgets/ai/ai_model_choice.h"
#include "widgets/ai/ai_settings_cards.h"
#include "widgets/ai/ai_settings_form.h"
#include "widgets/ai/ai_settings_tab.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "workspace_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// Tests about the loading itself use openTab, which does not wait; the others use openForm, which
// returns once the settings, the usage and the knowledge have arrived.
class TestAiSettingsTab : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeAiService *ai = nullptr;             // owned by the cloud
    FakeSettingsService *settings = nullptr; // owned by the cloud
    // Both stores are rebuilt at sign-in and lent to the tab as plain pointers, so they must not
    // be reset while a tab is alive.
    std::unique_ptr<AiSettingsStore> store;
    std::unique_ptr<KbStore> kb;

    // Clears the request log last, so the counts cover what the tab sends. Fakes that shape the
    // first replies have to be set before the tab opens, not necessarily before this call.
    void signIn(const QString &version = "0.12.0", const QString &role = "owner")
    {
        signInTo(shopWorkspaceAt(version, role));
        QVERIFY(ws->workspace());
        store = std::make_unique<AiSettingsStore>(api.get());
        kb = std::make_unique<KbStore>(api.get());
        cloud->clearRequests();
    }

    // Returns without running the event loop, so a test can still see the placeholder state or
    // wait for one reply of its choice.
    std::unique_ptr<AiSettingsTab> openTab(int width = 1200)
    {
        auto tab = std::make_unique<AiSettingsTab>(api.get(), store.get(), kb.get(), AiHeaderBuilder());
        tab->resize(width, 900);
        tab->show();
        return tab;
    }

    // The tab with its form, once settings, usage and knowledge are in.
    std::unique_ptr<AiSettingsTab> openForm()
    {
        auto tab = openTab();
        // The lambda gives QTRY_VERIFY a void function to return from when it times out. The
        // provider keys are not waited for here; tests that need them wait on their own.
        [&] { QTRY_VERIFY(tab->form() && tab->usage() && kb->loaded()); }();
        return tab;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        ai = new FakeAiService(*cloud);
        settings = FakeSettingsService::serve(*cloud);
        settings->document = {{"ai", {{"enabled", true}}}};
    }

    // The stores use the workspace's api, so they are dropped before the workspace ends.
    void cleanup()
    {
        store.reset();
        kb.reset();
        endWorkspace();
    }

    void startLoadsWhatNobodyLoaded()
    {
        signIn();
        // Loads the settings ahead of the tab and clears the log again. The tab must then take
        // them from the store, so the count for the settings stays 0 while each of the other three
        // is read once.
        await(store->load());
        cloud->clearRequests();
        auto tab = openTab();
        QTRY_VERIFY(tab->usage() && kb->loaded() && tab->providers()->loaded());
        QCOMPARE(cloud->count("GET /v1/usage"), 1);
        QCOMPARE(cloud->count("GET /v1/ai/providers"), 1);
        QCOMPARE(cloud->count("GET /v1/kb"), 1);
        QCOMPARE(cloud->count("GET /v1/settings"), 0);
        QCOMPARE(tab->settingsState(), "form");
    }

    // A provider named in the usage reply puts the outside card first and changes the title of the
    // Cloudflare card. Calls made today without a provider put it last, and zero calls leave it
    // out.
    void usageRow_data()
    {
        QTest::addColumn<QByteArray>("external");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("title");
        const QStringList cards{"aiUsageCard", "aiUsageHistoryCard"};
        QTest::newRow("outside model answering") << QByteArray(R"({"provider":"openai","today":{"calls":2}})")
                                                 << (QStringList{"aiExternalUsageCard"} + cards)
                                                 << "Cloudflare 免費額度（今日）";
        QTest::newRow("outside earlier today") << QByteArray(R"({"today":{"calls":1}})")
                                               << (cards + QStringList{"aiExternalUsageCard"}) << "今日 AI 用量";
        QTest::newRow("no outside use") << QByteArray(R"({"today":{"calls":0}})") << cards << "今日 AI 用量";
    }

    void usageRow()
    {
        QFETCH(QByteArray, external);
        QFETCH(QStringList, order);
        QFETCH(QString, title);
        signIn();
        // Set before the tab opens, because the usage is read when it starts.
        ai->external = *parseJson(external);
        auto tab = openTab();
        QTRY_VERIFY(tab->usage());
        QCOMPARE(tab->usageRowOrder(), order);
        QCOMPARE(tab->usageTitle(), title);
    }

    void usageFailures()
    {
        signIn();
        cloud->script("GET /v1/usage", FakeReply::error(503, "down", "維護中"));
        // The delay parts the two failures: the usage error is on screen while the settings still
        // show their placeholder, and the settings error follows.
        cloud->script("GET /v1/settings", FakeReply::error(500, "x", "壞了").after(100));
        auto tab = openTab();
        QTRY_COMPARE(tab->usageRowOrder(), QStringList{"aiUsageError"});
        QCOMPARE(tab->settingsState(), "placeholder");
        QTRY_COMPARE(tab->settingsState(), "error");

        await(tab->loadUsage());
        QCOMPARE(tab->usageRowOrder(), (QStringList{"aiUsageCard", "aiUsageHistoryCard"}));
        // The cards are filled by now, so this failure must leave them standing and only add a
        // message. The first failure had no numbers to keep and put an error in their place.
        cloud->script("GET /v1/usage", FakeReply::error(503, "down", "維護中"));
        await(tab->loadUsage());
        QCOMPARE(tab->usageRowOrder(), (QStringList{"aiUsageCard", "aiUsageHistoryCard"}));
        QCOMPARE(tab->usageFailure(), "更新失敗：維護中");
    }

    // Every card header of the tab, the outside-model card's with its subtitle under the title and
    // the usage card's with its refresh button among them, has its icon beside the title's first
    // line.
    void headerIconsStandBesideTheTitle()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1-mini";
        signIn();
        ai->external = *parseJson(R"({"provider":"openai","model":"gpt-4.1-mini","today":{"calls":2}})");
        auto tab = openForm();
        QTRY_VERIFY(!tab->usageRowOrder().isEmpty());
        QVERIFY(checkLayout(tab.get(), "ai-settings-headers"));
        const QList<SectionHeader *> headers = tab->findChildren<SectionHeader *>();
        // Makes sure the loop has something to look at, since an empty list would pass unnoticed.
        QVERIFY(headers.size() >= 3);
        for (SectionHeader *header : headers) {
            if (!header->isVisible())
                continue;
            // Direct children only, so a text inside a nested widget of the header is not taken
            // for its title.
            const auto *title = header->findChild<KitText *>(QString(), Qt::FindDirectChildrenOnly);
            // Measured against the first line and not the whole label, because a title that wraps
            // is taller and its middle lies lower.
            const qreal firstLine = textStyle(TextRole::titleMedium).lineHeightPx();
            const QRect chip = header->chip()->geometry();
            const qreal titleMiddle = title->geometry().top() + title->contentsMargins().top() + firstLine / 2;
            // QRect::center works on whole pixels: for a chip of 35 px starting at 0 it gives 17
            // where the true middle is 17.5, hence the added half. An even height is off by
            // another half pixel, which the tolerance takes in.
            QVERIFY2(std::abs(chip.center().y() + 0.5 - titleMiddle) <= 1.5,
                     qPrintable(QString("%1: icon at %2, title's first line at %3")
                                    .arg(title->text()).arg(chip.center().y()).arg(titleMiddle)));
        }
    }

    void wideFrom980()
    {
        signIn();
        auto tab = openTab(979);
        QTRY_VERIFY(tab->usage());
        QVERIFY(!tab->usageSideBySide());
        // The check follows without a wait, so the arrangement has to change within the resize
        // itself. 979 and 980 are the two sides of the limit.
        tab->resize(980, 900);
        QVERIFY(tab->usageSideBySide());
    }

    void limitAndAlert()
    {
        settings->document["ai"]["alert_percent"] = 35;
        signIn();
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        QCOMPARE(form->alertSlider()->value(), 50);
        // The slider shows 50 for a stored 35, so the form differs from its record before the user
        // has touched anything.
        QVERIFY(form->isDirty());
        QVERIFY(form->saveBarShown());

        // Below the minimum of 100. The field names the range, while the save bar only points to
        // the marked field.
        form->setLimitText("50");
        QCOMPARE(form->limitErrorText(), "請輸入 100～1,000,000");
        QCOMPARE(form->saveBarMessage(), "請先修正標示紅字的欄位");
        form->setLimitText("12000");
        // 12,000 is over the free 10,000 but within the range, so the help text warns and no error
        // is set.
        QVERIFY(form->limitHelpWarns());
        QCOMPARE(form->limitHelp(), "超過每日 10,000 免費額度的部分，Cloudflare 會依用量計費（需付費方案）");
        form->moveAlertSlider(75);
        // 75% of the limit of 12,000 is 9,000; the line uses the typed limit and not the saved
        // one.
        QCOMPARE(form->alertLine(), "用到 75%（約 9,000 Neurons）時在工作台提醒。");
        form->setLimitText("20000");
        QCOMPARE(form->selectedChip(), "20,000");

        // Typing keeps digits only, at most seven of them.
        form->limitField()->clear();
        // The keys hold nine digits, 120003456, and a comma; the first seven digits stay.
        QTest::keyClicks(form->limitField(), "12,0003456");
        QCOMPARE(form->limitField()->text(), "1200034");
        // The field filters characters and not the value: 1,200,034 reaches the draft although it
        // is over the maximum of 1,000,000, and this makes the form invalid for the next step.
        QCOMPARE(form->draft().limit, "1200034");

        QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier); // invalid: nothing is sent
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
        form->reset(form->draft().base);
        QCOMPARE(form->draft().limit, "10000");
        QCOMPARE(form->alertSlider()->value(), 50); // the stored 35 still shows 50
    }

    void knowledgeCard()
    {
        settings->document["ai"]["kb_context_chars"] = 6000;
        // With 6,000 characters allowed per reply and 20,000 stored, 30% fits.
        ai->addDoc({{"title", "菜單"}, {"content", QString(20000, u'字').toStdString()}});
        signIn();
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        QCOMPARE(form->kbValueText(), "6,000 字");
        QCOMPARE(form->kbMeterPercent(), 30.0);
        QCOMPARE(form->kbLine(), "每次約放入 30%，AI 會挑出最相關的段落。");
        // The documents are changed through the store, behind the form's back, and its meter has
        // to follow without a reload of the tab.
        await(kb->deleteDoc(kb->docs().first().id));
        await(kb->create(QString(5000, u'字'), "短"));
        // Only the text of 5,000 characters counts, not the single character passed with it. The
        // total is below the 6,000 allowed, so the meter stops at 100.
        QCOMPARE(kb->totalChars(), 5000);
        QCOMPARE(form->kbMeterPercent(), 100.0);
        QCOMPARE(form->kbLine(), "全部內容都會放入。");
        form->moveKbSlider(6250);
        // 6,250 lies halfway between 6,000 and 6,500 and goes to the upper one.
        QCOMPARE(form->draft().kbChars, 6500);

        QVERIFY(form->isDirty());
        // Drops the edit first, because only a clean form takes over a newer record.
        form->reset(form->draft().base);
        // 13,000 is above the usual maximum of 12,000, so the slider's range is stretched to hold
        // the stored value. It shrinks back with the next record.
        form->updateSettings(form->draft().base.copyWith({.kbContextChars = 13000}));
        QCOMPARE(form->kbSlider()->maximum(), 13000); // a clean form takes the newer record
        QCOMPARE(form->kbValueText(), "13,000 字");
        form->updateSettings(form->draft().base.copyWith({.kbContextChars = 6300}));
        // A stored value is shown as it is, although the slider would not stop at 6,300 when
        // moved.
        QCOMPARE(form->kbValueText(), "6,300 字");
        QCOMPARE(form->kbSlider()->maximum(), 12000);
        // Makes the form dirty again, this time with a value that the next record does not
        // contain.
        form->moveKbSlider(form->kbSlider()->maximum());
        // A dirty form keeps its edits; only the on/off value follows.
        form->updateSettings(form->draft().base.copyWith({.enabled = false, .kbContextChars = 2000}));
        QCOMPARE(form->draft().kbChars, 12000);
        QVERIFY(!form->draft().base.enabled);
    }

    void saving()
    {
        signIn("0.12.0");
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        QVERIFY(!form->isDirty());
        QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier); // clean: nothing
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);

        form->setLimitText("12000");
        // The script covers one save, so the second attempt below succeeds. In between the edit
        // must survive, so the user can try again without typing it anew.
        cloud->script("PUT /v1/settings", FakeReply::error(500, "boom", "壞了"));
        await(form->save());
        ToastHost *host = ToastHost::find(tab.get());
        QVERIFY(host);
        QCOMPARE(host->message(), "儲存失敗：壞了");
        QCOMPARE(form->draft().limit, "12000");
        QVERIFY(form->isDirty());

        // Noted before the second save, because a successful save makes the tab read the usage
        // again. The rise is waited for, as that request may go out after the save has returned.
        const int usageLoads = cloud->count("GET /v1/usage");
        await(form->save());
        const Json body = cloud->requestsFor("PUT /v1/settings").last().json.value_or(Json());
        // A reference into body, which is why the parsed request is kept in a variable of its own.
        const Json &sent = body["ai"];
        // The on/off value, the prompt and the group switch were not touched, and the save leaves
        // them out. The order and the provider models go along, as this service version knows
        // them.
        QVERIFY(!sent.contains("enabled"));
        QVERIFY(!sent.contains("system_prompt"));
        QVERIFY(sent.contains("chain") && sent.contains("provider_models"));
        QVERIFY(!sent.contains("group_reply"));
        QCOMPARE(sent["daily_neuron_limit"], 12000);
        QCOMPARE(host->message(), "AI 設定已儲存");
        QTRY_COMPARE(cloud->count("GET /v1/usage"), usageLoads + 1);
        QVERIFY(!form->isDirty());
        QVERIFY(!form->saveBarShown());
    }

    // Version and role change together: an owner is told where to update, a manager is told to ask
    // the owner. An empty version counts as old here and is worded so.
    void groupCard_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        QTest::newRow("old service, owner")
            << "0.10.4" << "owner" << "目前 0.10.4。可以在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。";
        QTest::newRow("unknown version, manager") << "" << "manager" << "目前 舊版。請通知店主在「設定 › 雲端客服」更新。";
    }

    void groupCard()
    {
        QFETCH(QString, version);
        QFETCH(QString, role);
        QFETCH(QString, text);
        signIn(version, role);
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        // The switch is off and locked while the service is too old, and the text beside it names
        // the version it needs.
        QVERIFY(!form->groupSwitch()->isChecked());
        QVERIFY(!form->groupSwitch()->isEnabled());
        QCOMPARE(form->groupUpdateTitle(), "需要先把雲端客服更新到 0.11.0");
        QCOMPARE(form->groupUpdateText(), text);
    }

    void groupRepliesWithTheAiOff()
    {
        settings->document["ai"] = {{"enabled", false}, {"group_reply", true}};
        signIn("0.12.0");
        auto tab = openForm();
        // The group switch keeps its stored value when the AI is off; the text explains why it has
        // no effect for now.
        QCOMPARE(tab->form()->groupInfoText(), "目前「AI 自動回覆」已關閉，群組裡也不會回覆。");
        QVERIFY(tab->form()->groupSwitch()->isChecked());
    }

    void testBeforeSave_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("fails") << "fail";
        QTest::newRow("slow") << "slow";
        QTest::newRow("no test") << "missing";
    }

    // Saving a changed outside model tests it first. A failed test stops the save, a slow one lets
    // it pass with a remark, and a service without the test saves as if there were none.
    void testBeforeSave()
    {
        QFETCH(QString, outcome);
        settings->document["ai"]["model"] = "openai:gpt-4.1";
        ai->providers["openai"].configured = true;
        ai->providers["openai"].last4 = "abcd";
        signIn("0.8.0");
        auto tab = openForm();
        QTRY_VERIFY(tab->providers()->loaded());
        AiSettingsForm *form = tab->form();
        form->setModelText("gpt-4.1-mini");
        QVERIFY(form->isValid());
        if (outcome == "fail")
            cloud->script("POST /v1/ai/providers/openai/test", FakeReply::error(502, "failed", "模型沒有回應"));
        else if (outcome == "slow")
            cloud->script("POST /v1/ai/providers/openai/test", FakeReply::ok({{"ms", 9000}, {"reply", "你好"}}));
        else
            cloud->script("POST /v1/ai/providers/openai/test", FakeReply::error(404, "not_found"));
        // Not awaited yet, so the state during the test can be read. The save has already begun
        // when the call returns.
        auto saving = form->save();
        QVERIFY(form->testingBeforeSave());
        QCOMPARE(form->saveBarMessage(), "正在測試模型…");
        await(std::move(saving));
        QCOMPARE(cloud->count("POST /v1/ai/providers/openai/test"), 1);
        ToastHost *host = ToastHost::find(tab.get());
        if (outcome == "fail") {
            QCOMPARE(cloud->count("PUT /v1/settings"), 0);
            QVERIFY(form->isDirty());
            QVERIFY(!form->saving());
            QStringList texts;
            // Searches all labels of the window, because the dialog is reached here by its text
            // and not by an object name.
            for (auto *label : tab->window()->findChildren<QLabel *>())
                texts << label->text();
            QVERIFY(texts.contains("模型無法正常回答，尚未儲存"));
            // The text must name both the model that failed and the one that stays in force.
            // Exactly one label may carry it.
            QVERIFY(texts.filter("模型：OpenAI · gpt-4.1-mini。設定維持原本的「OpenAI · gpt-4.1」。").size() == 1);
        } else if (outcome == "slow") {
            QCOMPARE(cloud->count("PUT /v1/settings"), 1);
            QCOMPARE(host->message(), "模型可以正常回答（9.0 秒），已儲存；回覆偏慢，顧客要等比較久");
        } else {
            QCOMPARE(cloud->count("PUT /v1/settings"), 1);
            // The 404 is remembered by the form and does not count as a failed model, so the
            // message is the plain one.
            QVERIFY(form->testUnsupported());
            QCOMPARE(host->message(), "AI 設定已儲存");
        }
    }

    void cloudflareModel()
    {
        signIn();
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        const QString big = "@cf/meta/llama-3.3-70b-instruct-fp8-fast";
        // Chosen by id, so the test does not depend on the order of the cards.
        for (ModelCard *card : form->modelGrid()->cards())
            if (card->option().id == big)
                card->activate();
        QCOMPARE(form->draft().model, big);
        QCOMPARE(form->modelHint(), "已選擇「Llama 3.3 70B」：約 1 秒，每天約 100 則；回答最完整，不知道時會轉真人");
        // Counts the selected cards, since a check of the new one alone would miss an old card
        // that stayed selected.
        int selected = 0;
        for (ModelCard *card : form->modelGrid()->cards())
            selected += card->isSelected() ? 1 : 0;
        QCOMPARE(selected, 1);

        // The prefix is accepted, but the model is a retired one: the callout appears and the hint
        // falls back to its general text.
        form->setModelText("@cf/qwen/qwq-32b");
        QVERIFY(form->retiredCalloutShown());
        QCOMPARE(form->modelHint(), "可從上方選擇，或直接輸入 Workers AI 模型名稱（@cf/…）");
        // Without a known prefix the id is an error, and the save bar repeats the field's own
        // message instead of the general one.
        form->setModelText("llama");
        QCOMPARE(form->modelErrorText(), "模型名稱以 @cf/ 或 @hf/ 開頭（外部模型用 openai: 或 gemini:）");
        QCOMPARE(form->saveBarMessage(), "模型名稱以 @cf/ 或 @hf/ 開頭（外部模型用 openai: 或 gemini:）");
        // The document names no model, so the default is also the base value, and returning to it
        // leaves the form clean.
        form->setModelText(AiSettings::kDefaultModel);
        QVERIFY(!form->retiredCalloutShown());
        QVERIFY(form->findChild<QuotaExplainer *>()); // "關於 Neurons 額度" near the end
        QVERIFY(!form->isDirty());
    }

    // The cards share what is left after gaps of 12 px: (900 - 24) / 3 = 292, and (899 - 12) / 2 =
    // 443.5, cut to 443. The columns change at 900 and at 560, and a single column takes the full
    // width.
    void modelGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("900") << 900 << 3 << 292;
        QTest::newRow("899") << 899 << 2 << 443;
        QTest::newRow("700") << 700 << 2 << 344;
        QTest::newRow("560") << 560 << 2 << 274;
        QTest::newRow("559") << 559 << 1 << 559;
    }

    void modelGrid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        QStringList picked;
        AiModelGrid grid([&picked](const QString &id) { picked << id; });
        // Takes the height the grid asks for at this width, so all its rows have room.
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QCOMPARE(AiModelGrid::columnsFor(width), columns);
        QCOMPARE(grid.cards().first()->width(), cardWidth);
        QCOMPARE(grid.cards().at(columns - 1)->y(), 0);
        QCOMPARE(grid.cards().at(columns - 1)->x(), (columns - 1) * (cardWidth + 12)); // the row's last card
        QCOMPARE(grid.cards().at(columns)->y(), grid.cards().first()->height() + 12); // the next row
        for (ModelCard *card : grid.cards())
            QVERIFY(card->height() >= card->heightForWidth(cardWidth)); // nothing cut off
        grid.cards().at(1)->activate();
        // The leading blank must not keep the card from being found, so the id is compared
        // trimmed.
        grid.setCurrent(" " + grid.cards().at(1)->option().id);
        QVERIFY(grid.cards().at(1)->isSelected() && !grid.cards().at(0)->isSelected());
        // While picking is off an activation is ignored, so the list below still holds just the
        // one id picked earlier.
        grid.setPickable(false);
        grid.cards().at(0)->activate();
        QCOMPARE(picked, QStringList{grid.cards().at(1)->option().id});
    }

    void modelMenu()
    {
        settings->document["ai"] = {{"model", "@cf/meta/llama-3.3-70b-instruct-fp8-fast"},
                                    {"fallback", "handoff"},
                                    {"chain", Json::array({"openai:gpt-4.1-mini", "@cf/qwen/qwen3-30b"})}};
        ai->providers["openai"].configured = true;
        ai->providers["openai"].models = Json::array({{{"id", "gpt-4.1-mini"}, {"label", "GPT-4.1 mini"}}});
        signIn();
        auto tab = openForm();
        QTRY_VERIFY(tab->providers()->loaded());
        QTRY_VERIFY(tab->providers()->models("openai").has_value()); // the menus' lists load by themselves
        // Asks for the menu that would replace this model. It stands in the order already, yet it
        // must be checked and not marked as taken, or the current choice could not be kept.
        const auto entries = tab->form()->modelMenuEntries("openai:gpt-4.1-mini");
        const auto find = [&entries](const QString &id) {
            for (const AiModelMenuEntry &e : entries)
                if (e.kind == AiModelMenuEntry::Kind::model && e.id == id)
                    return e;
            return AiModelMenuEntry{};
        };
        const AiModelMenuEntry replaced = find("openai:gpt-4.1-mini");
        QVERIFY(replaced.checked);
        QVERIFY(!replaced.taken);
        QVERIFY(find("@cf/meta/llama-3.3-70b-instruct-fp8-fast").taken); // the primary
        QStringList notes;
        for (const AiModelMenuEntry &e : entries)
            if (e.kind == AiModelMenuEntry::Kind::note)
                notes << e.name;
        // OpenAI has a key and its models are listed, so Gemini is the only provider left with a
        // note.
        QCOMPARE(notes, QStringList{"尚未設定 API key：在上方「AI 模型」選 Gemini 設定後就能選"});
        QCOMPARE(entries.last().name, "輸入模型 ID…");

        QStringList picked;
        QPointer<QMenu> menu = tab->form()->modelMenu(tab.get(), "openai:gpt-4.1-mini",
                                                      [&picked](const QString &id) { picked << id; });
        for (QAction *a : menu->actions())
            if (a->data().toString() == "openai:gpt-4.1-mini")
                QVERIFY(a->isChecked() && a->isEnabled());
        // Deleted by hand while the tab still lives. The QPointer would be null if the menu had
        // already gone, and deleting null does nothing.
        delete menu.data();
    }

    void askingForAModelId()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        // A list and not a single value, so a missing answer and a repeated one would both show.
        QList<std::optional<QString>> answers;
        QPointer<AppDialog> dialog =
            askModelId(&window, "gemini:", [&answers](std::optional<QString> id) { answers << id; });
        auto *field = dialog->findChild<QLineEdit *>("aiModelIdField");
        QCOMPARE(field->text(), "gemini:");
        // The prefix alone is no model id: the dialog stays open with an error and the callback is
        // not run.
        dialog->findChild<QPushButton *>("aiModelIdOk")->click();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>("aiModelIdError")->text(), "請輸入 gemini: 後面的模型 ID");
        QVERIFY(answers.isEmpty());
        // The blanks around the id are cut before it is handed over, and Return has to work like
        // the button.
        field->setText(" gemini:gemini-2.5-flash ");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(answers, (QList<std::optional<QString>>{QString("gemini:gemini-2.5-flash")}));
        // The answer comes first and the dialog is destroyed afterwards, so the pointer is waited
        // for until it turns null.
        QTRY_VERIFY(!dialog);
    }
};

// Gives this file a main of its own, so it runs as a separate test program with a QApplication for
// its widgets.
QTEST_MAIN(TestAiSettingsTab)
#include "tst_ai_settings_tab.moc"
