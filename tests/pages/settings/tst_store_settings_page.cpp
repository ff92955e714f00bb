// The store settings editor with its shop and LINE cards, over a window, against the shop's
// settings, hours-preview and LINE routes on 127.0.0.1.
#include "fake_line.h"
#include "fake_settings_service.h"
#include "layout_check.h"
#include "pages/settings/line_connect_page.h"
#include "pages/settings/store_settings_page.h"
#include "screenshot_gallery.h"
#include "test_json.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/shell/settings_block.h"
#include "workspace_fixture.h"

#include <QGraphicsOpacityEffect>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Each test scripts the fake service's replies, opens the editor in a window, drives it with
// clicks and typed text, and then checks two sides: the state the editor reports and the requests
// the fake cloud counted. The fakes are built anew before every test, so a count covers that test
// alone. Loading and saving are asynchronous, so results are awaited with the QTRY macros, and a
// reply that must differ has to be set up before the request that gets it. The two documents below
// stand for a current service and an older one.
const QByteArray kCurrent = R"({
  "shop": {"name": "小島咖啡", "phone": "02-1234-5678", "address": "台北市大安區", "map_url": "",
           "visible": {"name": true, "phone": true, "address": true, "map_url": true, "hours": true}},
  "auto_reply": {"enabled": true, "greeting": "歡迎", "handoff_message": "稍等", "fallback_message": "抱歉",
                 "skip_keywords": []},
  "notify": {"handoff_user_ids": "", "booking_user_ids": "", "notify_resource": true, "ai_alert": true},
  "inbox": {"auto_close_hours": 12}
})";

// Has no "visible" object in the shop section, and no "skip_keywords", "notify" or "inbox". The
// tests expect supportsShopHours() to be false for it until a save succeeds.
const QByteArray kOlder = R"({"shop": {"name": "老店", "phone": "", "address": "", "map_url": ""},
  "auto_reply": {"enabled": true, "greeting": "", "handoff_message": "", "fallback_message": ""}})";

// Seven lines, one per day, in a single string. An odd number matters to the two-column test,
// which expects them split into 4 and 3.
Json sevenDays()
{
    // In a raw literal \n stays as two characters; the JSON parser turns it into the line breaks
    // between the days.
    return parse(R"({"configured": true, "text": "今天 12/19（六）09:00–18:00\n12/20（日）公休\n12/21（一）09:00–18:00\n12/22（二）09:00–18:00\n12/23（三）店休\n12/24（四）09:00–18:00\n12/25（五）09:00–18:00"})");
}

// Typed text; what is not ASCII arrives as an input method's commit, as it does from a keyboard.
void type(QLineEdit *field, const QString &text)
{
    // Focus set from code selects nothing, so text goes in at the cursor and the old value stays:
    // typing "2" into "小島咖啡" gives "小島咖啡2". To replace a value, select or clear it first.
    field->setFocus();
    for (QChar c : text) {
        // Key events go through the field's own key handling, one character at a time, so each one
        // triggers the editor's reaction to a change.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(field, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(field, &commit);
        }
    }
}

// Titles come in the order of blocks(), so comparing the list checks which blocks exist and how
// they are ordered.
QStringList blockTitles(StoreShopCard *card)
{
    QStringList titles;
    for (SettingsBlock *b : card->blocks())
        titles.append(b->titleLabel()->text());
    return titles;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each one and around each row of a _data slot. QObject has to stay the first base class, because
// moc requires it; ws and cloud come from the fixture.
class TestStoreSettingsPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Set again by each init() and not deleted here. They are valid only while the cloud they were
    // served on is running.
    FakeSettingsService *settings = nullptr;
    FakeLine *line = nullptr;
    std::unique_ptr<QWidget> window;
    // The window's layout makes the window its parent, so the editor dies with the window, and the
    // QPointer then turns null instead of dangling.
    QPointer<StoreSettingsSection> editor;

    // Returns once the window is active, without waiting for any reply, so tests of a failed or
    // skipped load can use it. A null workspace means shopWorkspace(). A failed QVERIFY in here
    // leaves only this helper; the calling test goes on.
    void open(const QByteArray &document = kCurrent, StoreCards cards = {StoreCard::shop}, int width = 1000,
              Json workspace = Json())
    {
        // Set before the editor exists, so that its first read already gets this document.
        settings->document = parse(document);
        signInScoped(workspace.is_null() ? shopWorkspace() : workspace);
        window = std::make_unique<QWidget>();
        window->resize(width, 1400);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new StoreSettingsSection(ws.get(), cards, false);
        layout->addWidget(editor);
        layout->addStretch(1);
        editor->setBarHost(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // For tests that need a finished load. It would time out if the settings read failed, since
    // settings() has to be set; a failed hours preview is fine, because only its loading flag is
    // awaited.
    void openLoaded(const QByteArray &document = kCurrent, StoreCards cards = {StoreCard::shop}, int width = 1000)
    {
        open(document, cards, width);
        QTRY_VERIFY(editor->edit().settings() && !editor->line().loading && !editor->hours().loading);
        // The shop card is required only when it was asked for, so the same helper serves a
        // LINE-only editor.
        QVERIFY(editor->shopCard() || !cards.contains(StoreCard::shop));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        // One manager for the whole run. A test that switches to dark has to switch back, or the
        // tests after it run dark.
        theme = std::make_unique<ThemeManager>(options);
    }
    void init()
    {
        // The cloud has to be up first, as both fakes are served on it.
        QVERIFY(startCloud());
        settings = FakeSettingsService::serve(*cloud);
        line = FakeLine::serve(*cloud);
        // The default preview. A test that wants another answer changes it before opening the
        // editor.
        settings->hoursPreview = sevenDays();
    }
    void cleanup()
    {
        // The editor was built with the raw ws pointer, so it has to be gone before the workspace
        // is ended.
        window.reset();
        endWorkspace();
    }

    // ---- Loading

    void loadsDocumentLineAndPreview()
    {
        openLoaded();
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
        QCOMPARE(cloud->count(u"GET /v1/line"_s), 1);
        QCOMPARE(cloud->count(u"GET /v1/ai/hours-preview"_s), 1);
        StoreShopCard *card = editor->shopCard();
        QCOMPARE(card->nameField()->text(), u"小島咖啡"_s);
        QCOMPARE(blockTitles(card),
                 (QStringList{u"基本資料"_s, u"地圖連結"_s, u"營業時間（自動提供給 AI）"_s, u"交通與其他資訊"_s}));
        QVERIFY(card->blocks().first()->isFirst());
        QVERIFY(!editor->bar()->isDirty());
    }

    void notDeployedShowsOnlyTheCallout()
    {
        // With the status "pending" the editor must show its callout and send no request at all.
        Json record = shopWorkspace();
        record["status"] = "pending";
        open(kCurrent, {StoreCard::shop}, 1000, record);
        QTRY_VERIFY(editor->callout());
        QCOMPARE(editor->callout()->accessibleName(),
                 u"完成工作台的「開始設定」部署雲端客服後，就能在這裡設定店家資訊、自動回覆與 LINE 官方帳號。"_s);
        // A count of zero would pass at once, so this gives an unwanted request time to arrive.
        QTest::qWait(50);
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 0);
        QCOMPARE(cloud->count(u"GET /v1/line"_s), 0);
    }

    void failedLoadRetriesOnlyByTheButton()
    {
        // The scripted error answers one request; the retry below gets the normal document.
        cloud->script(u"GET /v1/settings"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        open();
        QTRY_VERIFY(editor->loadError());
        QVERIFY(editor->callout());
        // A change of the workspace must not start another read after a failure. The count is
        // still 1 after the wait, and only the button brings the second request.
        Q_EMIT ws->changed();
        QTest::qWait(30);
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
        QPushButton *retry = editor->callout()->findChild<QPushButton *>();
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(editor->edit().settings());
        QVERIFY(editor->shopCard());
    }

    // ---- Editing and saving

    void trailingSpaceAndUndoneEditsStayClean()
    {
        openLoaded();
        QLineEdit *name = editor->shopCard()->nameField();
        name->setFocus();
        // Moves the cursor to the end without selecting, so the space is added after the name.
        name->end(false);
        QTest::keyClicks(name, u" "_s);
        QVERIFY(!editor->dirty());
        QTest::keyClicks(name, u"x"_s);
        QVERIFY(editor->dirty());
        QTRY_VERIFY(editor->bar()->isDirty());
        // Leaves "小島咖啡 " with the space still in the field. It counts as clean because the
        // trailing space is ignored when the edit is compared with the saved name.
        QTest::keyClick(name, Qt::Key_Backspace);
        QVERIFY(!editor->dirty());
        QVERIFY(!editor->bar()->isDirty());
    }

    void saveSendsTheShopSection()
    {
        openLoaded();
        StoreShopCard *card = editor->shopCard();
        card->phoneField()->selectAll();
        // The field drops letters as they are typed and keeps digits, hyphen, brackets and #, so
        // this becomes "02-(1)#2".
        type(card->phoneField(), u"02-abc(1)#2"_s);
        QCOMPARE(card->phoneField()->text(), u"02-(1)#2"_s);
        card->visibilitySwitch(u"map_url"_s)->click();
        QTRY_VERIFY(!editor->edit().values().visibility.mapUrl);
        QTRY_VERIFY(editor->bar()->isDirty());
        editor->bar()->saveButton()->click();
        QTRY_COMPARE(cloud->count(u"PUT /v1/settings"_s), 1);
        QTRY_VERIFY(!editor->isSaving());
        const Json body = *cloud->requestsFor(u"PUT /v1/settings"_s).first().json;
        // The whole body is compared, so a save that also sent "auto_reply", "notify" or "inbox"
        // would fail here. Unchanged shop fields are sent along with the changed ones.
        QCOMPARE(body, parse(R"({"shop": {"name": "小島咖啡", "phone": "02-(1)#2", "address": "台北市大安區",
            "map_url": "", "visible": {"name": true, "phone": true, "address": true, "map_url": false,
            "hours": true}}})"));
        QVERIFY(!editor->dirty());
        // Still the one read from loading: a successful save does not fetch the document again.
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
    }

    void replyWithoutDocumentLeavesTheEditsSaved()
    {
        // The PUT succeeds but its reply carries no settings, so the editor has to take the values
        // it sent as the new saved state.
        settings->settingsInReply = false;
        openLoaded(kOlder);
        QVERIFY(!editor->edit().settings()->supportsShopHours());
        type(editor->shopCard()->addressField(), u"新竹"_s);
        QVERIFY(editor->dirty());
        QTest::keyClick(editor->shopCard()->addressField(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(cloud->count(u"PUT /v1/settings"_s), 1);
        QTRY_VERIFY(!editor->isSaving());
        QVERIFY(!editor->dirty());
        QCOMPARE(editor->shopCard()->addressField()->text(), u"新竹"_s);
        // The saved state now includes the "visible" object that was sent, so a document that
        // began without shop hours support has it after the save. The switches it never had go out
        // as true.
        QVERIFY(editor->edit().settings()->supportsShopHours());
        const Json body = *cloud->requestsFor(u"PUT /v1/settings"_s).first().json;
        QCOMPARE(body["shop"]["visible"],
                 parse(R"({"name": true, "phone": true, "address": true, "map_url": true, "hours": true})"));
    }

    void failedSaveKeepsTheEdits_data()
    {
        QTest::addColumn<bool>("conflict");
        QTest::newRow("409") << true;
        // The answer is lost, so the editor gets no message from the service; only the fixed start
        // of the bar's text is checked for this row.
        QTest::newRow("network") << false;
    }
    void failedSaveKeepsTheEdits()
    {
        QFETCH(bool, conflict);
        openLoaded();
        cloud->script(u"PUT /v1/settings"_s,
                      conflict ? FakeReply::error(409, u"conflict"_s, u"衝突"_s) : FakeReply::answerLost());
        type(editor->shopCard()->nameField(), u"2"_s);
        editor->bar()->saveButton()->click();
        QTRY_VERIFY(editor->barMessage());
        QVERIFY(!editor->isSaving());
        if (conflict)
            QCOMPARE(editor->bar()->message(), u"儲存失敗：衝突"_s);
        else
            QVERIFY(editor->bar()->message().startsWith(u"儲存失敗："_s));
        // A failed save neither drops the edits nor reads the document again, so the user can try
        // once more.
        QVERIFY(editor->dirty());
        QCOMPARE(editor->shopCard()->nameField()->text(), u"小島咖啡2"_s);
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
        // Typing clears the message.
        type(editor->shopCard()->nameField(), u"3"_s);
        QCOMPARE(editor->bar()->message(), u"店家設定有尚未儲存的變更"_s);
    }

    void typingDuringTheSaveStays()
    {
        openLoaded();
        // The reply waits for release("put"), which keeps the save in progress while more is
        // typed.
        cloud->script(u"PUT /v1/settings"_s, FakeReply::ok().heldUntil(u"put"_s));
        type(editor->shopCard()->nameField(), u"A"_s);
        editor->bar()->saveButton()->click();
        QTRY_VERIFY(editor->isSaving());
        // The request must have arrived before "B" is typed, or "B" could end up in its body.
        QTRY_COMPARE(cloud->count(u"PUT /v1/settings"_s), 1);
        type(editor->shopCard()->nameField(), u"B"_s);
        cloud->release(u"put"_s);
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(editor->shopCard()->nameField()->text(), u"小島咖啡AB"_s);
        // The saved name is what was sent, "小島咖啡A", while the field holds "小島咖啡AB". The difference
        // keeps the editor dirty after a successful save.
        QCOMPARE(editor->edit().settings()->shop.name, u"小島咖啡A"_s);
        QVERIFY(editor->dirty());
        QVERIFY(editor->bar()->isDirty());
    }

    // While typing, the error is held back for short text: "maps.abc" with 8 characters shows
    // nothing, "maps.abcd" with 9 does. Saving skips that patience and shows it for any invalid
    // link.
    void mapLinkErrorBlocksTheSave()
    {
        openLoaded();
        StoreShopCard *card = editor->shopCard();
        type(card->mapUrlField(), u"maps.ab"_s);
        QVERIFY(!card->mapUrlError()->isVisible());
        type(card->mapUrlField(), u"c"_s);
        QVERIFY(!card->mapUrlError()->isVisible());
        type(card->mapUrlField(), u"d"_s);
        QTRY_VERIFY(card->mapUrlError()->isVisible());
        // The field keeps the focus across the card's rebuild.
        QTRY_VERIFY(card->mapUrlField()->hasFocus());
        QCOMPARE(card->mapUrlError()->text(), u"請輸入完整網址（以 https:// 開頭）"_s);
        card->mapUrlField()->clear();
        // Seven characters again, so the error hides although the link is still invalid. The save
        // that follows must bring it back and send no PUT.
        type(card->mapUrlField(), u"maps.ab"_s);
        QTRY_VERIFY(!card->mapUrlError()->isVisible());
        editor->bar()->saveButton()->click();
        QTRY_VERIFY(card->mapUrlError()->isVisible());
        QCOMPARE(editor->bar()->message(), u"請先修正標示為紅色的欄位"_s);
        QVERIFY(editor->bar()->showsError());
        QCOMPARE(cloud->count(u"PUT /v1/settings"_s), 0);
        card->mapUrlField()->setText(QString());
        type(card->mapUrlField(), u"http://x.y"_s);
        QVERIFY(editor->edit().valid());
    }

    void discardRestoresTheServerState()
    {
        openLoaded();
        type(editor->shopCard()->nameField(), u"x"_s);
        editor->bar()->revertButton()->click();
        QVERIFY(!editor->dirty());
        QCOMPARE(editor->shopCard()->nameField()->text(), u"小島咖啡"_s);
        // Discarding uses the document already loaded, with no new request.
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
    }

    // ---- The shop card against older services and the preview

    void olderServiceShowsTheShortForm()
    {
        openLoaded(kOlder, {StoreCard::shop}, 1000);
        StoreShopCard *card = editor->shopCard();
        // Without the "visible" object there are no visibility switches, and the lookup returns
        // null.
        QVERIFY(!card->visibilitySwitch(u"name"_s));
        QCOMPARE(card->blocks().first()->subtitleLabel()->text(), u"顧客問店名、電話或地址時，AI 會直接用這些資料回答。"_s);
        QCOMPARE(blockTitles(card), (QStringList{u"基本資料"_s, u"地圖連結"_s, u"營業時間與交通"_s}));
        // For such a document the preview is not even requested, and one combined block replaces
        // the separate hours and transport blocks.
        QCOMPARE(cloud->count(u"GET /v1/ai/hours-preview"_s), 0);
    }

    void namePhoneSideBySideFrom480_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // The limit is inclusive: 480 puts the two fields side by side, 479 stacks them.
        QTest::newRow("480") << 480 << true;
        QTest::newRow("479") << 479 << false;
    }
    void namePhoneSideBySideFrom480()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        openLoaded(kOlder, {StoreCard::shop}, 700);
        // The block is narrow at 700: its card is as wide as the block.
        QWidget *cardArea = editor->shopCard()->blocks().first()->child();
        // Adds back whatever the block takes up around its card area, so that the row's width
        // applies to the inside. With both equally wide the difference is 0, and row 480 fixes the
        // block at 512.
        editor->shopCard()->blocks().first()->setFixedWidth(width + (editor->shopCard()->blocks().first()->width() - cardArea->width()) + 32);
        QTRY_COMPARE(editor->shopCard()->nameBesidePhone(), beside);
    }

    void previewNotFoundRemovesTheHoursBlock()
    {
        // No preview is served, and the editor takes that as a service lacking the feature, not as
        // an error to show.
        settings->hoursPreview.reset();
        openLoaded();
        QTRY_VERIFY(editor->hoursUnsupported());
        QCOMPARE(blockTitles(editor->shopCard()), (QStringList{u"基本資料"_s, u"地圖連結"_s, u"營業時間與交通"_s}));
        // Swapping the cards away and back must not ask again: the editor remembers that the
        // preview is unsupported, so the count stays at 1.
        editor->setCards({StoreCard::line});
        editor->setCards({StoreCard::shop});
        QTest::qWait(30);
        QCOMPARE(cloud->count(u"GET /v1/ai/hours-preview"_s), 1);
    }

    void previewFailureOffersRetry()
    {
        // Unlike a missing preview, a 500 keeps the hours block and shows the service's message in
        // it.
        cloud->script(u"GET /v1/ai/hours-preview"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        openLoaded();
        QTRY_VERIFY(editor->hours().error);
        auto *text = editor->shopCard()->findChild<KitText *>(u"hoursPreviewError"_s);
        QVERIFY(text);
        QCOMPARE(text->text(), u"無法取得營業時間預覽：壞了"_s);
    }

    void sevenLinesInTwoColumnsAndHoursSwitchDims()
    {
        openLoaded();
        StoreShopCard *card = editor->shopCard();
        QVERIFY(card->hoursLines());
        card->hoursLines()->setFixedWidth(440);
        QTRY_COMPARE(card->hoursLines()->columns().size(), 2);
        // The first column takes the extra line when the number is odd.
        QCOMPARE(card->hoursLines()->columns()[0].size(), 4);
        QCOMPARE(card->hoursLines()->columns()[1].size(), 3);
        QCOMPARE(StoreHoursLines::toneOf(u"今天 09:00"_s), StoreHoursLines::Tone::today);
        QCOMPARE(StoreHoursLines::toneOf(u"12/20 公休"_s), StoreHoursLines::Tone::muted);

        card->hoursSwitch()->click();
        // The lines are fetched from the card again on each try, since a change can rebuild the
        // card and replace them.
        QTRY_VERIFY(card->hoursLines() && card->hoursLines()->graphicsEffect());
        auto *dim = qobject_cast<QGraphicsOpacityEffect *>(card->hoursLines()->graphicsEffect());
        QCOMPARE(dim->opacity(), 0.45);
        QVERIFY(card->findChildren<KitText *>().size() > 0);
        bool subtitle = false;
        for (KitText *t : card->hoursBlock()->findChildren<KitText *>())
            subtitle = subtitle || t->text() == u"已關閉：AI 不會提供營業時間"_s;
        QVERIFY(subtitle);
        // The switch is an edit like any other: it changes the card at once but is sent only by a
        // save.
        QCOMPARE(cloud->count(u"PUT /v1/settings"_s), 0);
        QVERIFY(editor->dirty());
    }

    // ---- The LINE card

    void lineCardNotConfigured()
    {
        openLoaded(kCurrent, {StoreCard::line});
        StoreLineCard *card = editor->lineCard();
        QVERIFY(card);
        QCOMPARE(card->rowTitle(), u"尚未連接"_s);
        QCOMPARE(card->openButton()->text(), u"連接 LINE 官方帳號"_s);
        // Changes the service only. The card keeps its old text until the refresh button reads the
        // status again.
        line->setConfigured(true);
        card->refreshButton()->click();
        QTRY_COMPARE(card->openButton()->text(), u"管理 LINE 連接"_s);
    }

    // The LINE page covers the editor and its bar; closing it reads the LINE and cloud status again.
    void lineCardPushesTheLinePage()
    {
        // Does not use open(), because the LINE page needs a ShellPageStack around the editor to
        // be pushed onto.
        settings->document = parse(kCurrent);
        signInScoped(shopWorkspace());
        window = std::make_unique<QWidget>();
        window->resize(1000, 900);
        auto *outer = new QVBoxLayout(window.get());
        outer->setContentsMargins(0, 0, 0, 0);
        auto *stack = new ShellPageStack;
        outer->addWidget(stack);
        auto *base = new QWidget;
        auto *column = new QVBoxLayout(base);
        editor = new StoreSettingsSection(ws.get(), {StoreCard::shop, StoreCard::line}, false);
        column->addWidget(editor);
        column->addStretch(1);
        // The bar is hosted in the stack's base page, not in the window, so a pushed page covers
        // it as well.
        editor->setBarHost(base);
        stack->setBase(base);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(editor->edit().settings() && !editor->line().loading);
        type(editor->shopCard()->nameField(), u"x"_s);
        QTRY_VERIFY(editor->bar()->isVisible() && editor->bar()->isDirty());

        // Taken after loading has ended, because the checks below count the requests made from
        // here on.
        const int lines = cloud->count(u"GET /v1/line"_s);
        const int statuses = cloud->count(u"GET /v1/status"_s);
        editor->lineCard()->openButton()->click();
        QTRY_COMPARE(stack->depth(), 1);
        QVERIFY(!editor->bar()->isVisible());
        auto *page = qobject_cast<LineConnectPage *>(stack->top());
        QVERIFY(page);
        // Sent by hand in place of connecting through the page; this signal is what makes the
        // stack go back.
        Q_EMIT page->finished();
        QTRY_COMPARE(stack->depth(), 0);
        QTRY_VERIFY(editor->bar()->isVisible());
        QTRY_VERIFY(cloud->count(u"GET /v1/line"_s) >= lines + 2); // the page's own read, then the editor's
        QTRY_COMPARE(cloud->count(u"GET /v1/status"_s), statuses + 1);
        // The unsaved name survives the visit to the LINE page and the reads that follow it.
        QVERIFY(editor->dirty());
    }

    // ---- Layout

    void layoutInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("light") << false << kCurrent;
        QTest::newRow("dark") << true << kCurrent;
        QTest::newRow("older-light") << false << kOlder;
        QTest::newRow("older-dark") << true << kOlder;
    }
    void layoutInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(QByteArray, document);
        theme->setDark(dark, false);
        openLoaded(document, {StoreCard::shop, StoreCard::line}, 1000);
        // An unsaved edit brings up the bar, so the layout check covers it too.
        type(editor->shopCard()->nameField(), u"x"_s);
        QTRY_VERIFY(editor->bar()->isDirty());
        // Gives each row its own name, such as "store-settings-older-dark".
        QVERIFY(checkLayout(window.get(), u"store-settings-%1-%2"_s.arg(document == kCurrent ? u"current"_s : u"older"_s,
                                                                      dark ? u"dark"_s : u"light"_s)));
        // The theme manager is shared by all tests, so the light theme is put back.
        theme->setDark(false, false);
    }
};

// Supplies main() with an application object. The include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestStoreSettingsPage)
#include "tst_store_settings_page.moc"
