// The auto-reply, reply-rule and notification cards of the store settings editor, over a window,
// against the shop's settings and staff routes on 127.0.0.1.
#include "fake_booking_service.h"
#include "fake_line.h"
#include "fake_settings_service.h"
#include "layout_check.h"
#include "models/nav_models.h"
#include "pages/settings/store_settings_page.h"
#include "store_settings_samples.h"
#include "test_json.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "workspace_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The words k0, k1 and so on are all different, so the rule against repeats never shortens a list
// made from them.
QStringList numbered(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(u"k%1"_s.arg(i));
    return out;
}

// Starts from an explicit array, so an empty list is still written as a list. toStdString() gives
// UTF-8, which JSON text needs.
Json jsonList(const QStringList &words)
{
    Json list = Json::array();
    for (const QString &w : words)
        list.push_back(w.toStdString());
    return list;
}

} // namespace

class TestStoreSettingsCards : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Both fakes are set anew by init(), because each test has its own cloud.
    FakeSettingsService *settings = nullptr;
    FakeBookingService *booking = nullptr;
    std::unique_ptr<QWidget> window;
    // The window owns the editor; this pointer turns null when the window is deleted.
    QPointer<StoreSettingsSection> editor;

    // Serves the document, signs in and shows an editor with the given cards, then waits until
    // everything it loads has arrived. Staff, scripted replies and other server state must be set
    // up before the call, since the loading happens inside it.
    void open(const Json &document, StoreCards cards, const Json &workspace, int height = 1400)
    {
        // Has to come before the sign-in and the editor, or the first read could get another
        // document.
        settings->document = document;
        signInScoped(workspace);
        window = std::make_unique<QWidget>();
        window->resize(1000, height);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new StoreSettingsSection(ws.get(), cards, false);
        layout->addWidget(editor);
        layout->addStretch(1);
        // The save bar is hosted by the window and not by the editor; save() presses its button.
        editor->setBarHost(window.get());
        window->show();
        // Active and not merely visible: the keyword tests type into fields and check the focus,
        // which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The settings, the LINE state and the staff load separately. Waiting for all three keeps
        // a late answer from changing the cards while a test works on them.
        QTRY_VERIFY(editor->edit().settings() && !editor->line().loading
                    && !editor->controller()->staff().loading);
    }
    // The usual way in: the service version and the role decide which forms, notices and buttons
    // the cards show.
    void open(const Json &document, StoreCards cards, const QString &version = u"0.12.0"_s,
              const QString &role = u"owner"_s)
    {
        open(document, cards, shopWorkspaceAt(version, role));
    }
    // The body of the newest save. There must have been one, so it is called after save().
    Json lastPut() const { return *cloud->requestsFor(u"PUT /v1/settings"_s).last().json; }
    // Saves through the bar and waits for the answer.
    void save()
    {
        // Counted from the present number, so a test may save more than once. The request's
        // arrival is not the end: the editor is still saving until it has handled the answer.
        const int before = cloud->count(u"PUT /v1/settings"_s);
        editor->bar()->saveButton()->click();
        QTRY_COMPARE(cloud->count(u"PUT /v1/settings"_s), before + 1);
        QTRY_VERIFY(!editor->isSaving());
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    // The cloud has to run first, since the fakes register their routes on it.
    void init()
    {
        QVERIFY(startCloud());
        settings = FakeSettingsService::serve(*cloud);
        FakeLine::serve(*cloud);
        booking = new FakeBookingService(*cloud);
    }
    void cleanup()
    {
        // The editor works on the workspace, so the window that owns it goes before the workspace
        // ends.
        window.reset();
        endWorkspace();
    }

    // ---- Keywords

    // The 200th keyword fills the list: the input and "新增" are disabled; removing one frees it.
    void theTwoHundredthKeywordFillsTheList()
    {
        Json doc = currentStoreDocument();
        // 199 words, k0 to k198, leave room for exactly one more.
        doc["auto_reply"]["skip_keywords"] = jsonList(numbered(199));
        open(doc, {StoreCard::replyRules});
        StoreReplyRulesCard *card = editor->rulesCard();
        QVERIFY(card && card->input()->isEnabled());
        card->input()->setFocus();
        QTest::keyClicks(card->input(), u"last"_s);
        QVERIFY(card->addButton()->isEnabled());
        QTest::keyClick(card->input(), Qt::Key_Return);
        // 199 + 1 = 200, which is the limit itself: the list may hold 200, and only a further word
        // is refused.
        QTRY_COMPARE(card->chipTexts().size(), 200);
        QVERIFY(!card->input()->isEnabled());
        QCOMPARE(card->input()->placeholderText(), u"已達 200 個上限"_s);
        QVERIFY(!card->addButton()->isEnabled());
        QCOMPARE(card->countText()->text(), u"共 200 個（上限 200）"_s);
        QVERIFY(editor->dirty());

        // The chips can still be removed while the input is disabled; otherwise a full list could
        // never be changed.
        QTest::mouseClick(card->removeButton(u"k0"_s), Qt::LeftButton);
        QTRY_COMPARE(card->chipTexts().size(), 199);
        QVERIFY(card->input()->isEnabled());
        QCOMPARE(card->input()->placeholderText(), u"輸入關鍵字，按 Enter 新增"_s);
        save();
        QCOMPARE(lastPut()["auto_reply"]["skip_keywords"].size(), 199u);
        // New words go to the end and the order is kept: with k0 gone, "last" is still the final
        // one sent.
        QCOMPARE(lastPut()["auto_reply"]["skip_keywords"].back(), "last");
    }

    // Blanks: "新增" stays disabled and Enter changes nothing; a repeat says so and empties the
    // input; typing clears the message.
    void blanksAndRepeats()
    {
        open(currentStoreDocument(), {StoreCard::replyRules});
        StoreReplyRulesCard *card = editor->rulesCard();
        card->input()->setFocus();
        QTest::keyClicks(card->input(), u"   "_s);
        // Blanks alone count as no keyword, so the button stays off. Enter leaves them in the
        // input and shows no change to save.
        QVERIFY(!card->addButton()->isEnabled());
        QTest::keyClick(card->input(), Qt::Key_Return);
        QCOMPARE(card->chipTexts(), QStringList{u"抽獎"_s});
        QCOMPARE(card->input()->text(), u"   "_s);
        QVERIFY(!editor->dirty());

        card->input()->clear();
        // The word is trimmed to "AbC" when added. "abc " is then trimmed as well and compared
        // without regard to case, so it is a repeat; the message quotes the new spelling, while
        // the list keeps the first one.
        QTest::keyClicks(card->input(), u" AbC"_s);
        QTest::keyClick(card->input(), Qt::Key_Return);
        QTest::keyClicks(card->input(), u"abc "_s);
        QTest::keyClick(card->input(), Qt::Key_Return);
        QTRY_COMPARE(card->errorText()->text(), u"「abc」已經在清單裡"_s);
        QTRY_VERIFY(card->errorText()->isVisible());
        QCOMPARE(card->input()->text(), QString());
        QCOMPARE(card->chipTexts(), (QStringList{u"抽獎"_s, u"AbC"_s}));
        // The message belongs to the last attempt, so one typed letter is enough to hide it.
        QTest::keyClicks(card->input(), u"x"_s);
        QTRY_VERIFY(!card->errorText()->isVisible());
    }

    // A paste with carriage returns adds each piece and gives the input the focus back; a count
    // failure keeps the text whole with its message.
    void carriageReturnPaste()
    {
        Json doc = currentStoreDocument();
        // 197 leaves three places: the first text takes two of them, and the second, also of two
        // words, finds only one.
        doc["auto_reply"]["skip_keywords"] = jsonList(numbered(197));
        open(doc, {StoreCard::replyRules});
        StoreReplyRulesCard *card = editor->rulesCard();
        card->input()->setText(u"甲\r乙"_s);
        // The click can move the focus to the button, so the card has to give it back for the next
        // word to be typed.
        QTest::mouseClick(card->addButton(), Qt::LeftButton);
        QTRY_COMPARE(card->chipTexts().size(), 199);
        QCOMPARE(card->input()->text(), QString());
        QTRY_VERIFY(card->input()->hasFocus());

        const QString text = u"丙\r丁"_s;
        card->input()->setText(text);
        card->submit();
        // From 199, the first piece takes the last place and the second is refused. The piece that
        // fitted stays in the list, yet the input keeps both, so nothing typed is lost.
        QTRY_COMPARE(card->chipTexts().size(), 200);
        QCOMPARE(card->chipTexts().last(), u"丙"_s);
        QCOMPARE(card->errorText()->text(), u"最多 200 個關鍵字"_s);
        QCOMPARE(card->input()->text(), text);
    }

    // The input takes no more than 100 code points and drops line feeds.
    void theInputCutsAtOneHundred()
    {
        open(currentStoreDocument(), {StoreCard::replyRules});
        QLineEdit *input = editor->rulesCard()->input();
        input->setFocus();
        // Plain letters are one code unit each, so size() here counts the code points too: 105
        // typed, 100 kept.
        QTest::keyClicks(input, QString(105, u'a'));
        QCOMPARE(input->text().size(), 100);
    }

    // A service without skip keywords: the notice by permission, and nothing of keywords sent.
    void updateNoticeByPermission_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("button");
        // Both roles see the notice with the running version. Only the owner gets the button; the
        // manager is told to ask the owner.
        QTest::newRow("owner") << u"owner"_s << u"目前 0.12.4。可以在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。"_s << true;
        QTest::newRow("manager") << u"manager"_s << u"目前 0.12.4。請通知店主在「設定 › 雲端客服」更新。"_s << false;
    }
    void updateNoticeByPermission()
    {
        QFETCH(QString, role);
        QFETCH(QString, text);
        QFETCH(bool, button);
        Json doc = currentStoreDocument();
        // The missing key, not an empty list, is what tells the card that the service does not
        // know skip keywords.
        doc["auto_reply"].erase("skip_keywords");
        open(doc, {StoreCard::replyRules, StoreCard::autoReply}, u"0.12.4"_s, role);
        Callout *notice = editor->rulesCard()->updateNotice();
        QVERIFY(notice);
        QVERIFY(notice->accessibleName().contains(text));
        // Found by its text and left null when there is none, so one comparison covers both roles.
        QPushButton *go = nullptr;
        for (QPushButton *b : notice->findChildren<QPushButton *>())
            if (b->text() == u"前往更新"_s)
                go = b;
        QCOMPARE(go != nullptr, button);
        if (go) {
            QString went;
            QObject shell;
            // The hook catches the destination, so the click can be checked without a main window
            // to navigate in.
            AppNav::setHook(&shell, [&went](const QString &id) { went = id; });
            go->click();
            QCOMPARE(went, u"settings.cloud"_s);
        }
        // Another field of the same section is changed, so there is something to save and
        // "auto_reply" is sent. Only then does the missing key show that keywords are left out of
        // it.
        editor->autoReplyCard()->greetingField()->setPlainText(u"新的歡迎"_s);
        save();
        QVERIFY(!lastPut()["auto_reply"].contains("skip_keywords"));
    }

    // ---- Auto-reply

    // A stored 6 is no choice: nothing selected, the hint and subtitle name it; "關閉" sends only
    // "inbox", every other key of it unchanged.
    void autoCloseOfSixHours()
    {
        open(currentStoreDocument(false, 6), {StoreCard::autoReply});
        StoreAutoReplyCard *card = editor->autoReplyCard();
        // The third block is the automatic closing, which depends on "inbox";
        // withoutInboxTwoBlocks() is the other case.
        QCOMPARE(card->blocks().size(), 3);
        QComboBox *box = card->autoCloseBox();
        // Index −1 keeps a stored value the list does not offer from looking like one of the
        // choices. The placeholder shows it instead, so the user still sees what is in force.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->placeholderText(), u"6 小時"_s);
        QCOMPARE(card->autoCloseText(), u"顧客最後一則訊息超過 6 小時沒有新進度，自動結案並交回 AI 回覆"_s);
        // Setting the index from code does not emit activated(), which Qt keeps for the user's own
        // choice, so the test emits it.
        box->setCurrentIndex(0);
        Q_EMIT box->activated(0);
        QTRY_COMPARE(card->autoCloseText(), u"關閉：轉為「待人工」的對話會一直等你處理"_s);
        QCOMPARE(editor->autoReplyCard()->autoCloseBox()->currentIndex(), 0);
        save();
        // The whole body is compared, so any section sent without a change would fail here. "note"
        // has no field in the card and still has to go back as it came.
        QCOMPARE(dumpJson(lastPut()), R"({"inbox":{"auto_close_hours":0,"note":"kept"}})"_ba);
    }

    // Without "inbox" the card has two blocks; the texts are saved trimmed, the switch flips.
    void withoutInboxTwoBlocks()
    {
        Json doc = currentStoreDocument();
        doc.erase("inbox");
        open(doc, {StoreCard::autoReply});
        StoreAutoReplyCard *card = editor->autoReplyCard();
        QCOMPARE(card->blocks().size(), 2);
        QVERIFY(!card->autoCloseBox());
        // The blanks at both ends are there to be trimmed by the save.
        card->fallbackField()->setPlainText(u"  抱歉，請稍候 "_s);
        card->enabledSwitch()->click();
        // Waits on the edit's value and not on the switch, since the edit is what gets saved.
        QTRY_VERIFY(!editor->edit().values().autoReplyEnabled);
        QCOMPARE(card->greetingField()->limit().max(), 1000);
        save();
        QCOMPARE(lastPut()["auto_reply"]["fallback_message"], "抱歉，請稍候");
        QCOMPARE(lastPut()["auto_reply"]["enabled"], false);
    }

    // ---- Notifications

    void notifyForms_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("typedIds");
        QTest::addColumn<bool>("staffForm");
        QTest::addColumn<bool>("legacy");
        // Below 0.10.0 the ids are typed in; from 0.10.0 the staff form replaces that. The old id
        // fields then appear only if the document still holds typed ids.
        QTest::newRow("0.9.8") << u"0.9.8"_s << false << false << false;
        QTest::newRow("0.10.0, no ids") << u"0.10.0"_s << false << true << false;
        QTest::newRow("0.10.0, typed ids") << u"0.10.0"_s << true << true << true;
    }
    void notifyForms()
    {
        QFETCH(QString, version);
        QFETCH(bool, typedIds);
        QFETCH(bool, staffForm);
        QFETCH(bool, legacy);
        open(currentStoreDocument(typedIds), {StoreCard::notify}, version);
        StoreNotifyCard *card = editor->notifyCard();
        QVERIFY(card);
        QCOMPARE(card->showsStaffForm(), staffForm);
        QCOMPARE(card->legacySection() != nullptr, legacy);
        // In the old form the id fields are there at once. In the staff form they sit in a section
        // that starts closed.
        if (!staffForm) {
            QVERIFY(card->handoffIds() && card->bookingIds());
            QVERIFY(card->handoffIds()->editor()->isEnabled());
            QCOMPARE(card->handoffIds()->maximum(), 20);
        } else {
            // Collapsed: its fields are not built.
            QVERIFY(!card->legacyExpanded());
            QVERIFY(!card->handoffIds());
        }
    }

    // A document without "notify": the id form with its warning and the inputs disabled.
    void noNotifyInTheDocument()
    {
        open(olderStoreDocument(), {StoreCard::notify}, u"0.8.5"_s);
        StoreNotifyCard *card = editor->notifyCard();
        QVERIFY(!card->showsStaffForm());
        QVERIFY(card->findChild<Callout *>(u"notifyUnsupported"_s));
        // The controls are shown disabled and not hidden, while the AI alert switch is left out
        // altogether.
        QVERIFY(!card->handoffIds()->editor()->isEnabled());
        QVERIFY(!card->resourceSwitch()->isEnabled());
        QVERIFY(!card->aiAlertSwitch());
    }

    // Both typed lists emptied and saved: the section goes.
    void emptiedLegacyIdsGoOnceSaved()
    {
        open(currentStoreDocument(true), {StoreCard::notify}, u"0.10.0"_s);
        StoreNotifyCard *card = editor->notifyCard();
        // The fields are built only when the section opens, so it has to be opened before they are
        // used.
        card->setLegacyExpanded(true);
        QVERIFY(card->handoffIds() && card->bookingIds());
        card->handoffIds()->setText(QString());
        card->bookingIds()->setText(QString());
        QVERIFY(editor->dirty());
        // The section depends on what is stored and not on what is typed; otherwise it would
        // vanish from under the user before the change was saved.
        QVERIFY(card->legacySection());
        save();
        // The ids are sent as an empty string, not left out, because a missing key would not clear
        // the stored ones.
        QCOMPARE(lastPut()["notify"]["handoff_user_ids"], "");
        // The card is fetched again, as the save may have replaced it.
        QTRY_VERIFY(!editor->notifyCard()->legacySection());
    }

    // A malformed typed id stops the save; shown again later, the section starts open with the
    // field's error.
    void malformedLegacyIdReopensTheSection()
    {
        open(currentStoreDocument(true), {StoreCard::notify}, u"0.10.0"_s);
        StoreNotifyCard *card = editor->notifyCard();
        card->setLegacyExpanded(true);
        // Typed while the section is open and then hidden by closing it, so the save has to find
        // an error in a field that is not on screen.
        card->handoffIds()->setText(u"U123"_s);
        card->setLegacyExpanded(false);
        editor->bar()->saveButton()->click();
        // The bar speaks of the red fields and no request goes out. The section is not opened by
        // the failed save itself, only when the card is next built.
        QTRY_COMPARE(editor->barMessage(), std::optional<QString>(u"請先修正標示為紅色的欄位"_s));
        QCOMPARE(cloud->count(u"PUT /v1/settings"_s), 0);
        QVERIFY(!editor->notifyCard()->legacyExpanded());

        // Changing to another card and back builds the notification card anew, so the old pointer
        // must not be used after this. The bad text lives in the editor's state, and the new card
        // opens the section because of it.
        editor->setCards({StoreCard::shop});
        editor->setCards({StoreCard::notify});
        card = editor->notifyCard();
        QVERIFY(card && card->legacyExpanded());
        QVERIFY(card->handoffIds());
        QVERIFY(!card->handoffIds()->errorText().isEmpty());
    }

    // The groups: a member with both booking switches and a resource is in both booking lists
    // and counted once; an inactive one nowhere; the resource name only when it differs.
    void staffGroups()
    {
        // Added before open(), which waits for the staff list to load.
        addRecipientStaff(*booking);
        open(currentStoreDocument(), {StoreCard::notify}, u"0.12.0"_s);
        StoreNotifyCard *card = editor->notifyCard();
        // The pills appear only once the staff have been handled, so everything below waits for
        // them.
        QTRY_VERIFY(card->handoffGroup() && card->handoffGroup()->pill());
        QCOMPARE(card->listed(u"handoff"_s), QStringList{u"小雯"_s});
        QCOMPARE(card->listed(u"allBookings"_s), QStringList{u"阿哲"_s});
        QCOMPARE(card->listed(u"booking"_s), (QStringList{u"阿哲"_s, u"小雯"_s}));
        QCOMPARE(card->handoffGroup()->pill()->label(), u"1 位員工"_s);
        // The two booking lists hold 1 + 2 = 3 entries, but one member is in both, so the pill
        // counts 2 people.
        QCOMPARE(card->bookingGroup()->pill()->label(), u"2 位員工"_s);
        QStringList texts;
        // The lists give only names, so the resource lines are looked for among the texts on the
        // card.
        for (KitText *t : card->bookingGroup()->findChildren<KitText *>())
            texts << t->text();
        // This resource is called something other than its member, so it is named; where the two
        // names are equal, the line would only repeat the member's own.
        QVERIFY(texts.contains(u"人員：設計師 小雯"_s));
        QVERIFY(!texts.contains(u"人員：阿哲"_s));
        QVERIFY(!card->legacySection());
    }

    // Only the inactive member has switches on: both groups say "沒有人".
    void onlyAnInactiveMember()
    {
        // Every switch is on and a resource is set, so being inactive is the only thing that can
        // keep the member out of the groups.
        booking->addStaff(Json{{"line_user_id", "U0000000000000000000000000000a043"}, {"name", "阿凱"},
                               {"active", false}, {"notify_booking", true}, {"notify_all_bookings", true},
                               {"notify_handoff", true}, {"resource_id", 9}, {"resource_name", "阿凱"}});
        open(currentStoreDocument(), {StoreCard::notify}, u"0.12.0"_s);
        StoreNotifyCard *card = editor->notifyCard();
        QTRY_VERIFY(card->handoffGroup()->pill());
        QCOMPARE(card->handoffGroup()->pill()->label(), u"沒有人"_s);
        QCOMPARE(card->bookingGroup()->pill()->label(), u"沒有人"_s);
        QVERIFY(card->listed(u"handoff"_s).isEmpty() && card->listed(u"booking"_s).isEmpty());
    }

    // While the list loads: thin bars and no pills; after a failure: the text and "重試".
    void staffLoadingAndFailure()
    {
        addRecipientStaff(*booking);
        // The reply is held until release() is called, which keeps the card in its loading state
        // for as long as the test looks at it. It is scripted before the sign-in, so the first
        // staff request meets it.
        cloud->script(u"GET /v1/staff-members"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s).heldUntil(u"staff"_s));
        settings->document = currentStoreDocument();
        signInScoped(shopWorkspaceAt(u"0.12.0"_s));
        // Built here and not through open(), which waits for the staff to finish loading and would
        // wait in vain while the reply is held.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        editor = new StoreSettingsSection(ws.get(), {StoreCard::notify}, false);
        layout->addWidget(editor);
        window->resize(1000, 1400);
        window->show();
        QTRY_VERIFY(editor->notifyCard() && editor->controller()->staff().loading);
        StoreNotifyCard *card = editor->notifyCard();
        // One bar for each of the three lists: handoff, all bookings and own bookings.
        QCOMPARE(card->findChildren<QProgressBar *>(u"staffLoadingBar"_s).size(), 3);
        QVERIFY(!card->handoffGroup()->pill() && !card->bookingGroup()->pill());

        cloud->release(u"staff"_s);
        // Each list puts the error in place of its bar. The text ends with the service's message
        // and not with its code "boom".
        QTRY_COMPARE(card->findChildren<KitText *>(u"staffLoadError"_s).size(), 3);
        QCOMPARE(card->findChildren<KitText *>(u"staffLoadError"_s).first()->text(), u"無法載入員工名單：壞了"_s);
        QPushButton *retry = nullptr;
        for (QPushButton *b : card->findChildren<QPushButton *>())
            if (b->text() == u"重試"_s)
                retry = b;
        QVERIFY(retry);
        retry->click();
        // The scripted failure was for one request, so the second is answered by the booking fake
        // with the staff added above. Two requests in all show that nothing was retried before the
        // click.
        QTRY_VERIFY(editor->notifyCard()->handoffGroup() && editor->notifyCard()->handoffGroup()->pill());
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), 2);
    }

    // With "也通知被預約的人員" off the sub-heading carries its note and the list still shows.
    void resourceSwitchOffKeepsTheList()
    {
        addRecipientStaff(*booking);
        Json doc = currentStoreDocument();
        // Turned off in the stored document, so the note has to be there from the start and not
        // just after a click.
        doc["notify"]["notify_resource"] = false;
        open(doc, {StoreCard::notify}, u"0.12.0"_s);
        StoreNotifyCard *card = editor->notifyCard();
        QTRY_VERIFY(card->findChild<KitText *>(u"ownBookingsNote"_s));
        // The list still names both members, so the user can see whom the switch would reach.
        QCOMPARE(card->listed(u"booking"_s).size(), 2);
        card->resourceSwitch()->click();
        QTRY_VERIFY(editor->edit().values().notifyResource);
        // The note follows the edit at once, without a save.
        QTRY_VERIFY(!editor->notifyCard()->findChild<KitText *>(u"ownBookingsNote"_s));
    }

    // "notify" without "ai_alert": no alert switch in either form.
    void noAiAlertSwitch()
    {
        open(notifyWithoutAiAlertDocument(), {StoreCard::notify}, u"0.12.0"_s);
        // The other switch must be there, which shows that the form itself was built and only the
        // alert is missing.
        QVERIFY(editor->notifyCard()->resourceSwitch());
        QVERIFY(!editor->notifyCard()->aiAlertSwitch());
    }

    // ---- Layout

    void layoutInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("version");
        // The two versions stand for the two forms of the notification card, so each form is
        // checked in each theme.
        QTest::newRow("light") << false << u"0.12.0"_s;
        QTest::newRow("dark") << true << u"0.12.0"_s;
        QTest::newRow("id-form-light") << false << u"0.9.8"_s;
        QTest::newRow("id-form-dark") << true << u"0.9.8"_s;
    }
    void layoutInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, version);
        theme->setDark(dark, false);
        // The staff are added before the card loads them, so the groups are checked with names in
        // them and not empty.
        addRecipientStaff(*booking);
        // Tall enough for all three cards, as the page's scrolling body would let them be.
        open(currentStoreDocument(true, 6), {StoreCard::replyRules, StoreCard::autoReply, StoreCard::notify},
             shopWorkspaceAt(version), 2600);
        QTRY_VERIFY(!editor->controller()->staff().loading);
        QVERIFY(checkLayout(window.get(), u"store-cards-%1-%2"_s.arg(version, dark ? u"dark"_s : u"light"_s)));
        // The theme is shared by all tests in this class, so it is put back to light for the next
        // one.
        theme->setDark(false, false);
    }
};

QTEST_MAIN(TestStoreSettingsCards)
#include "tst_store_settings_cards.moc"
