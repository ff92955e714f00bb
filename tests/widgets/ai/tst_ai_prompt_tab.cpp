/*
 * Tests the editor for the AI's system prompt against a fake settings service, from loading and
 * editing to saving, restoring and keeping drafts. The store holds the text last read from the
 * server and the tab compares its editor with it: equal means clean, different means dirty. Only a
 * clean editor takes over a newer server text. An unsaved text outlives its tab in
 * aiPromptDrafts(), a map shared by all tabs and keyed by the string given to makeTab(), so init()
 * and cleanup() both empty it.
 */
#include "core/worker_api.h"
#include "models/key_caps.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "fake_settings_service.h"
#include "models/ai/ai_models.h"
#include "screenshot_check.h"
#include "theme/theme_manager.h"
#include "layout_check.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/ai/ai_prompt_tab.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "workspace_json.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Skips dialogs that are closed but still children of the window, since a test may open several in
// turn. Returns null when none is showing.
AppDialog *openConfirm(QWidget *window)
{
    for (AppDialog *d : window->findChildren<AppDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

QString confirmText(AppDialog *d)
{
    // Takes the first text of more than 12 characters, which passes over short ones such as a
    // title. A message of 12 characters or fewer would not be found.
    for (KitText *t : d->findChildren<KitText *>())
        if (t->text().size() > 12)
            return t->text();
    return {};
}

void confirm(QWidget *window)
{
    AppDialog *d = openConfirm(window);
    // A failing QVERIFY here leaves this helper only. The calling test is marked as failed but
    // runs on.
    QVERIFY(d);
    d->findChild<QPushButton *>("aiConfirmButton")->click();
}

} // namespace

class TestAiPromptTab : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Its document is what the server holds. Changing it stands for an edit made elsewhere, which
    // the tab sees at the next load.
    FakeSettingsService *settingsService = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<AiSettingsStore> store;
    std::unique_ptr<QWidget> window;
    int testerOpened = 0;

    // The key decides which draft the tab picks up and under which it leaves one, so two tabs
    // share a draft only with equal keys.
    AiPromptTab *makeTab(const QString &key = "https://ws-1.example")
    {
        // The tab fills the window, as the AI page holds it; a second tab takes the first's place.
        auto *tab = new AiPromptTab(store.get(), key, {}, [this] { ++testerOpened; }, {}, window.get());
        // The window gets its layout with the first tab. Delete that tab before making the next,
        // or both share the window.
        auto *layout = static_cast<QVBoxLayout *>(window->layout());
        if (!layout) {
            layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(tab);
        tab->show();
        return tab;
    }

    QString snack() const
    {
        ToastHost *host = ToastHost::find(window.get());
        return host && host->isShowing() ? host->message() : QString();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        settingsService = FakeSettingsService::serve(*cloud);
        // Set before anything is loaded. The shop entry is there to show that saving the prompt
        // does not send it along.
        settingsService->document = Json{{"ai", {{"system_prompt", "你是小島咖啡的客服。"}}}, {"shop", {{"name", "小島咖啡"}}}};
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        store = std::make_unique<AiSettingsStore>(api.get());
        window = std::make_unique<QWidget>();
        window->resize(1100, 700);
        window->show();
        aiPromptDrafts().clear();
        cloud->clearRequests();
    }

    void cleanup()
    {
        // Deleting the window deletes the tab, which may leave a draft behind. The drafts are
        // therefore cleared once more at the end, or the next test would start with this text.
        window.reset();
        store.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
        aiPromptDrafts().clear();
    }

    void loadsThenSaves()
    {
        // Fails the load that the tab starts by itself. The script serves one request, so the
        // load() below succeeds and replaces the error view.
        cloud->script("GET /v1/settings", FakeReply::error(503, "unavailable", "雲端客服暫時無法使用"));
        AiPromptTab *tab = makeTab();
        QVERIFY(!tab->isLoaded());
        QTRY_VERIFY(tab->showsErrorView());
        await(store->load());
        QVERIFY(tab->isLoaded());
        QCOMPARE(tab->editor()->toPlainText(), "你是小島咖啡的客服。");
        // The text equals the stored one, so there is nothing to save yet.
        QVERIFY(!tab->saveButton()->isEnabled());

        tab->editor()->setPlainText("你是{店名}的客服。");
        QVERIFY(tab->isDirty());
        // The key cap of this platform: "⌘S" on macOS, "Ctrl+S" elsewhere.
        QCOMPARE(tab->statusText(), QStringLiteral("已使用 {店名}・") + shortcutComboText(QStringLiteral("S")) + QStringLiteral(" 儲存"));
        QTextCursor caret = tab->editor()->textCursor();
        caret.setPosition(3); // after "你是{"
        tab->editor()->setTextCursor(caret);
        tab->save();
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(tab->editor()->textCursor().position(), 3); // saving leaves the caret where it was
        const Json body = cloud->requestsFor("PUT /v1/settings").value(0).json.value_or(Json());
        // Sends the changed field alone. The shop entry of the document must not appear in the
        // body.
        QCOMPARE(dumpJson(body), dumpJson(Json{{"ai", {{"system_prompt", "你是{店名}的客服。"}}}}));
        QCOMPARE(snack(), "系統風格指令已儲存，新的對話會立即套用");
        ToastHost::find(window.get())->triggerAction();
        QCOMPARE(testerOpened, 1);
        QVERIFY(!tab->isDirty());
    }

    void limits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("savable");
        // The counter is muted up to 7,200, which is 90 % of the limit of 8,000. From 7,201 to
        // 8,000 it warns but the text can still be saved, and from 8,001 saving is blocked.
        QTest::newRow("7,200") << 7200 << "muted" << true;
        QTest::newRow("7,201") << 7201 << "warning" << true;
        QTest::newRow("7,500") << 7500 << "warning" << true;
        QTest::newRow("8,000") << 8000 << "warning" << true;
        QTest::newRow("8,001") << 8001 << "error" << false;
        QTest::newRow("9,000") << 9000 << "error" << false;
    }
    void limits()
    {
        QFETCH(int, length);
        QFETCH(QString, tone);
        QFETCH(bool, savable);
        await(store->load());
        AiPromptTab *tab = makeTab();
        // This character is a single QChar, so the string's size equals the number of characters
        // the counter shows.
        tab->editor()->setPlainText(QString(length, QChar(u'字')));
        QCOMPARE(tab->counterTone(), tone);
        QCOMPARE(tab->saveButton()->isEnabled(), savable);
        if (!savable) {
            // The message names the excess with grouped digits: 8,001 gives 1 and 9,000 gives
            // 1,000.
            QCOMPARE(tab->statusText(), "超過上限 " + QLocale(QLocale::Chinese, QLocale::Taiwan).toString(length - 8000)
                                            + " 字，請刪減後再儲存");
            // Calls save() directly, past the disabled button, because save() has to hold the
            // limit on its own. It answers with a toast and sends nothing.
            tab->save();
            QCOMPARE(snack(), "系統風格指令最多 8,000 字，請刪減後再儲存");
            QCOMPARE(cloud->count("PUT /v1/settings"), 0);
        }
    }

    void dirtyEditorKeepsItsText()
    {
        await(store->load());
        AiPromptTab *tab = makeTab();
        tab->editor()->setPlainText("草稿");
        // The text changes on the server while a draft is in the editor. The load must leave alone
        // both the draft and the text it is compared with.
        settingsService->document["ai"]["system_prompt"] = "別處改過";
        await(store->load());
        QCOMPARE(tab->editor()->toPlainText(), "草稿");
        QCOMPARE(*tab->serverText(), "你是小島咖啡的客服。");
        QVERIFY(tab->isDirty());

        tab->editor()->setPlainText("你是小島咖啡的客服。"); // clean again: the next change comes in
        await(store->load());
        QCOMPARE(tab->editor()->toPlainText(), "別處改過");
    }

    void templateAndRestore()
    {
        await(store->load());
        AiPromptTab *tab = makeTab();
        // The editor holds text of its own, so the example asks before replacing it.
        tab->insertExample();
        AppDialog *ask = openConfirm(window.get());
        QVERIFY(ask);
        QCOMPARE(confirmText(ask), "編輯器裡的文字會被範例指令取代（尚未儲存，你可以修改後再按「儲存」）。目前的內容不會保留。");
        confirm(window.get());
        QCOMPARE(tab->editor()->toPlainText(), AiSettings::builtInPrompt());
        QCOMPARE(tab->editor()->toPlainText().size(), 541);
        QCOMPARE(tab->editor()->textCursor().position(), 0);
        QVERIFY(tab->isDirty());
        // The example goes into the editor only. It is not stored until the user saves.
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
        // The editor already holds the example, so there is no question, just a toast.
        tab->insertExample();
        QCOMPARE(snack(), "目前的內容已經是範例了");

        tab->restoreDefault();
        // The example is still unsaved at this point, so the question has to add that unsaved
        // changes are lost too.
        QVERIFY(confirmText(openConfirm(window.get())).endsWith("，編輯器中尚未儲存的修改也會一併捨棄。"));
        confirm(window.get());
        QTRY_COMPARE(snack(), "已還原為預設的系統風格指令");
        // Restoring sends the built-in text itself, not an empty or missing value.
        QCOMPARE(dumpJson(cloud->requestsFor("PUT /v1/settings").value(0).json.value_or(Json())),
                 dumpJson(Json{{"ai", {{"system_prompt", AiSettings::builtInPrompt().toStdString()}}}}));
        tab->restoreDefault();
        QCOMPARE(snack(), "目前已經是預設的系統風格指令");

        tab->editor()->setPlainText("改一下");
        tab->discard();
        QCOMPARE(openConfirm(window.get())->findChild<QPushButton *>("aiConfirmButton")->text(), "捨棄");
        confirm(window.get());
        // Discarding returns to the text last stored, which has been the built-in one since the
        // restore above.
        QCOMPARE(tab->editor()->toPlainText(), AiSettings::builtInPrompt());
    }

    void tokenBeforeAnyClickIsAppended()
    {
        await(store->load());
        AiPromptTab *tab = makeTab();
        // A fresh text cursor stands at position 0, yet the token has to go to the end until the
        // user has placed the caret. After that the caret counts, even when it is at 0 again.
        tab->insertAtCursor("{店名}");
        QCOMPARE(tab->editor()->toPlainText(), "你是小島咖啡的客服。{店名}");
        QTextCursor c = tab->editor()->textCursor();
        c.setPosition(0);
        tab->editor()->setTextCursor(c);
        tab->insertAtCursor("[[HANDOFF]]");
        QVERIFY(tab->editor()->toPlainText().startsWith("[[HANDOFF]]你是"));
    }

    void draftsOutliveTheTab()
    {
        await(store->load());
        AiPromptTab *tab = makeTab("https://a.example");
        tab->editor()->setPlainText("沒存的字");
        // Deleting a tab with unsaved text writes the draft. There is no explicit call to keep it.
        delete tab;
        QCOMPARE(aiPromptDrafts().value("https://a.example"), "沒存的字");

        // A different key must not receive the draft of the first, and this clean tab gets the
        // stored text.
        AiPromptTab *other = makeTab("https://b.example");
        QVERIFY(!other->restoredDraft());
        QCOMPARE(other->editor()->toPlainText(), "你是小島咖啡的客服。");
        delete other;

        tab = makeTab("https://a.example");
        QVERIFY(tab->restoredDraft());
        QCOMPARE(tab->editor()->toPlainText(), "沒存的字");
        // The draft is taken out of the map when it is restored, so from then on the text lives in
        // the editor alone.
        QVERIFY(!aiPromptDrafts().contains("https://a.example"));
        // Drops the restored draft for the stored text, which also makes the tab clean again.
        tab->useSaved();
        QCOMPARE(tab->editor()->toPlainText(), "你是小島咖啡的客服。");
        QVERIFY(!tab->restoredDraft());
        delete tab; // clean: no entry
        QVERIFY(!aiPromptDrafts().contains("https://a.example"));
    }

    // The tab at a narrow and a wide window, within and over the limit, to PNG files
    // ("screenshots/ai-prompt" beside this test) for review by eye.
    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("over");
        QTest::newRow("narrow") << 420 << false;
        QTest::newRow("narrow, over the limit") << 420 << true;
        QTest::newRow("wide") << 1280 << false;
        QTest::newRow("wide, over the limit") << 1280 << true;
    }

    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, over);
        // Resized before the tab is made, so the tab is built for this width.
        window->resize(width, 760);
        AiPromptTab *tab = makeTab();
        QTRY_VERIFY(tab->isLoaded());
        if (over)
            tab->editor()->setPlainText(QString(9000, QChar(0x5b57)));
        // Lets pending layout and paint events run, so that the checks and the picture show the
        // settled state.
        QCoreApplication::processEvents();
        QCOMPARE(tab->editorBorder(), over ? std::optional<QColor>(currentScheme().error) : std::nullopt);
        // Disabled in all four rows, for two reasons: the loaded text is unchanged, and the long
        // one of 9,000 is over the limit.
        QCOMPARE(tab->saveButton()->isEnabled(), false);
        QVERIFY(checkLayout(window.get(), QString("ai-prompt-%1%2").arg(width).arg(over ? "-over" : "")));
        // The title's icon and the meter only in a window of 600 or more.
        QCOMPARE(!tab->findChild<QWidget *>("promptMeter")->isHidden(), width >= 600);
        const QImage shot = tab->grab().toImage();
        const QString dir = screenshotDir("screenshots/ai-prompt");
        QVERIFY(!dir.isEmpty());
        const QString file = QString("%1/prompt-%2%3.png").arg(dir).arg(width).arg(over ? "-over" : "");
        QVERIFY2(saveScreenshot(shot, file), qPrintable(file));
        // Checked after the file is written, so a blank picture can still be looked at.
        QVERIFY2(!looksBlank(shot), qPrintable(file));
    }
};

QTEST_MAIN(TestAiPromptTab)
#include "tst_ai_prompt_tab.moc"
