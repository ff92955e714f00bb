// The LINE connection page as the owner and a manager meet it, over a window, against the shop's
// LINE routes on 127.0.0.1.
#include "fake_line.h"
#include "layout_check.h"
#include "pages/settings/line_connect_form.h"
#include "pages/settings/line_connect_guide.h"
#include "pages/settings/line_connect_page.h"
#include "pages/settings_page.h"
#include "recording_url_opener.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widget_probe.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/url_opening.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/shell/status_hero.h"
#include "models/workspace_scope.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Serves both as the shop's own webhook address and, through connectChannel(), as the endpoint set
// at LINE. As long as the two are equal the page has no mismatch to report.
const QString kHook = u"https://w.example/hook"_s;

// The toast currently shown in the window of `w`, or an empty string when there is no host or
// nothing is showing. Comparing with an empty string therefore checks that no snack bar is up.
QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w->window());
    return host && host->isShowing() ? host->message() : QString();
}

// A callout's title and message, as shown.
QString titleOf(Callout *callout)
{
    // The title is taken to be the first KitText in the callout. A hidden one counts as no title
    // and gives an empty string, which the "another refusal" row of connectFailures relies on.
    const QList<KitText *> texts = callout->findChildren<KitText *>();
    return texts.size() > 0 && texts[0]->isVisibleTo(callout) ? texts[0]->text() : QString();
}
// The message is read from the accessible name, so these checks also cover what a screen reader is
// given.
QString messageOf(Callout *callout) { return callout->accessibleName(); }

// Polls the top-level windows every 10 ms, up to 500 times, so for about five seconds. After that
// it returns null, and the callers check for it before they press a button.
AppDialog *shownAppDialog()
{
    for (int i = 0; i < 500; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
                return d;
        QTest::qWait(10);
    }
    return nullptr;
}

// Replaces the text by key events, as a user would, so the signals that only editing sends are
// sent too; setText() would skip textEdited. Backspace removes the selected text first, which is
// why an empty `text` leaves the field empty.
void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

// Each test first sets up the fake LINE routes, then calls openPage() and works on the page
// through its accessors. Changes to `line` made before openPage() are in the page's first read;
// later ones show only after a reload. The theme and the URL opener are shared by the whole class,
// the cloud, window and page are not.
class TestLineConnectPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    FakeLine *line = nullptr;
    // Owns the page through its layout. `page` is only a guarded pointer, which turns null when
    // the window, or the page itself, is deleted.
    std::unique_ptr<QWidget> window;
    QPointer<LineConnectPage> page;
    RecordingOpener opener;

    // The stand-alone page of a member of `role` over a window `width` wide, once loaded.
    void openPage(const QString &role = u"owner"_s, int width = 1000, bool embedded = false)
    {
        // The role has to be settled before the page is built on the workspace, since what a
        // member may do on the page depends on it.
        signInScoped(shopWorkspace(u"小樹美髮"_s, role));
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new LineConnectPage(ws.get(), embedded);
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // A sanitized build on a busy machine may take a while to load and lay the page out.
        QTRY_VERIFY_WITH_TIMEOUT(page->status() && !page->isLoading(), 20000);
        // A dialog of the test before, still closing, would take the clicks meant for this page.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
    // Changes the fake service only, so it belongs before openPage(). The endpoint equals the
    // shop's address; a test that wants a mismatch must set another endpoint after this call.
    void connectChannel(bool active = true)
    {
        line->setConfigured(true);
        line->endpoint = kHook;
        line->webhookActive = active;
    }
    // The secret is typed first, so the keyboard ends up in the token field.
    void fill(const QString &secret, const QString &token)
    {
        type(page->form()->secretField(), secret);
        type(page->form()->tokenField(), token);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A manual theme source keeps the look independent of the desktop's setting;
        // layoutInBothThemes switches it by hand.
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        // Installed for the whole class, so that a pressed console button is recorded and no
        // browser opens. cleanupTestCase() takes it out again, because the opener is a member and
        // goes with the test object.
        setUrlOpener(&opener);
    }
    void init()
    {
        QVERIFY(startCloud());
        line = FakeLine::serve(*cloud);
        line->webhookUrl = kHook;
        // The opener outlives a single test, and guideOpensTheConsoles compares the entire list,
        // so each test starts with an empty one.
        opener.opened.clear();
    }
    void cleanup()
    {
        // The window goes first: its page works on the workspace that endWorkspace() then takes
        // down.
        window.reset();
        endWorkspace();
    }
    void cleanupTestCase() { setUrlOpener(nullptr); }

    // ---- The connect form

    void formFollowsWhatIsTyped()
    {
        openPage();
        LineCredentialForm *form = page->form();
        // The first read of a busy machine may land before the workspace's own reload rebuilds.
        QTRY_VERIFY(page->showsForm());
        QCOMPARE(form->titleText()->text(), u"貼上憑證"_s);
        QCOMPARE(form->secretField()->echoMode(), QLineEdit::Password);
        QVERIFY(form->secretField()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
        QVERIFY(form->tokenField()->inputMethodHints().testFlag(Qt::ImhNoPredictiveText));
        QPushButton *save = form->saveButton();
        QVERIFY(!save->isEnabled());

        // One character short of 32. The advice appears, but it is only advice: below, any token
        // is enough to enable the button although the secret still has 31 characters.
        type(form->secretField(), QString(31, u'a'));
        QVERIFY(form->adviceText()->isVisible());
        QCOMPARE(form->adviceText()->text(), u"Channel secret 通常是 32 個字元，請確認是否完整複製"_s);
        QVERIFY(!save->isEnabled());
        type(form->tokenField(), u"token"_s);
        QVERIFY(save->isEnabled());
        // Taking the token away disables the button again, so it follows both fields and not just
        // the last change.
        type(form->tokenField(), QString());
        QVERIFY(!save->isEnabled());
        type(form->secretField(), QString(32, u'a'));
        QVERIFY(!form->adviceText()->isVisible());

        // The eye shows the text, and hides it again.
        form->secretEye()->trigger();
        QCOMPARE(form->secretField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(form->secretEye()->toolTip(), u"隱藏"_s);
        form->secretEye()->trigger();
        QCOMPARE(form->secretField()->echoMode(), QLineEdit::Password);

        // Enter in the token field with the secret empty asks for both and sends nothing.
        type(form->secretField(), u"   "_s);
        type(form->tokenField(), u"token"_s);
        QTest::keyClick(form->tokenField(), Qt::Key_Return);
        // The secret holds three blanks, not nothing, so the check must ignore white space. The
        // error is there right after the key press because no request is involved.
        QCOMPARE(page->saveError(), std::optional<QString>(u"請貼上 Channel secret 與 Channel access token"_s));
        QTRY_VERIFY(form->errorCallout() && form->errorCallout()->isVisible());
        QCOMPARE(cloud->count(u"POST /v1/line"_s), 0);
    }

    // A reload while the user types keeps the field, its text and the keyboard.
    void reloadKeepsWhatIsBeingTyped()
    {
        openPage();
        type(page->form()->secretField(), u"abc"_s);
        QVERIFY(page->form()->secretField()->hasFocus());
        // Counted after the page has loaded and compared as a difference, since opening the page
        // may take more than one read.
        const int loads = cloud->count(u"GET /v1/line"_s);
        page->refreshButton()->click();
        QTRY_COMPARE(cloud->count(u"GET /v1/line"_s), loads + 1);
        QTRY_VERIFY(!page->isLoading());
        QTRY_VERIFY(page->showsForm());
        QCOMPARE(page->form()->secret(), u"abc"_s);
        QTRY_VERIFY(page->form()->secretField()->hasFocus());
        // The key goes in without touching the cursor first. "abcd" shows that the cursor still
        // stands at the end; had the reload selected the text, the "d" would have replaced it.
        QTest::keyClicks(page->form()->secretField(), u"d"_s);
        QCOMPARE(page->form()->secret(), u"abcd"_s);
    }

    // Holds the answer to the connect open, so that the busy state can be examined for as long as
    // needed. The reply's body is taken from the fake now, still unconnected, so the form is still
    // there to be checked after the release.
    void whileSavingTheFormWaits()
    {
        openPage();
        cloud->script(u"POST /v1/line"_s, FakeReply::ok(line->statusJson()).heldUntil(u"connect"_s));
        fill(QString(32, u's'), u"token"_s);
        QTest::mouseClick(page->form()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(page->isSaving());
        QCOMPARE(page->form()->saveButton()->text(), u"驗證中…"_s);
        QVERIFY(!page->form()->saveButton()->isEnabled());
        // Both fields are locked as well as the button, so the credentials cannot change while
        // they are being verified.
        QVERIFY(!page->form()->secretField()->isEnabled());
        QVERIFY(!page->form()->tokenField()->isEnabled());
        cloud->release(u"connect"_s);
        QTRY_VERIFY(!page->isSaving());
        QCOMPARE(page->form()->saveButton()->text(), u"儲存並連接"_s);
    }

    // A status of 0 stands for an answer that is lost on the way. For 422 the page makes its own
    // title from the service's message and shows the fixed list of hints; for 400 the message
    // stands alone without a title.
    void connectFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString check = u"請確認：\n・Channel access token 是「長期（long-lived）」token，而且完整複製（沒有少字或多空白）\n"
                              u"・Channel secret 與 token 來自同一個 Channel\n"
                              u"・token 沒有被重新發行（重新發行後，舊的 token 會失效）"_s;
        QTest::newRow("refused by LINE") << 422 << u"Invalid token"_s << u"LINE 驗證失敗：Invalid token"_s << check;
        QTest::newRow("refused without a message") << 422 << QString() << u"LINE 驗證失敗："_s << check;
        QTest::newRow("another refusal") << 400 << u"缺少憑證"_s << QString() << u"缺少憑證"_s;
        // The expected text stays empty here because the wording of a network error is not fixed;
        // the test compares the callout with the page's own saveError() instead.
        QTest::newRow("network") << 0 << QString() << QString() << QString();
    }
    void connectFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, text);
        openPage();
        // The message as the service sent it, an empty one included.
        cloud->script(u"POST /v1/line"_s,
                      status ? FakeReply::json(Json{{"ok", false}, {"error", "line_rejected"}, {"message", toJson(message)}}, status)
                             : FakeReply::answerLost());
        fill(QString(32, u's'), u"token"_s);
        page->form()->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->saveError(), 20000);
        QTRY_VERIFY(!page->isSaving());
        Callout *callout = page->form()->errorCallout();
        QVERIFY(callout);
        QTRY_VERIFY(callout->isVisible());
        // Only the 422 counts as LINE refusing the credentials; the 400 and the lost answer are
        // ordinary failures and must not bring up the hints about the token.
        QCOMPARE(page->lineRejected(), status == 422);
        QCOMPARE(titleOf(callout), title);
        // A network failure shows its own message alone.
        QCOMPARE(messageOf(callout), status ? text : *page->saveError());
        // Gives the network row its worth: comparing the callout with saveError() would also hold
        // if both were empty.
        QVERIFY(!page->saveError()->isEmpty());
        // The fields keep what was typed, so that it can be corrected.
        QCOMPARE(page->form()->secret(), QString(32, u's'));
        QCOMPARE(page->form()->token(), u"token"_s);
        QVERIFY(!page->configured());
        QVERIFY(page->showsForm());
    }

    // The bot is given as raw JSON to cover a name, an empty name and no bot at all. The last two
    // must drop the quoted name from the snack bar and not show empty brackets.
    void connectSucceeds_data()
    {
        QTest::addColumn<QByteArray>("bot");
        QTest::addColumn<QString>("snack");
        QTest::newRow("named bot") << R"({"display_name":"小樹美髮","basic_id":"@tree"})"_ba << u"已連接 LINE 官方帳號「小樹美髮」"_s;
        QTest::newRow("empty name") << R"({"display_name":"","basic_id":"@tree"})"_ba << u"已連接 LINE 官方帳號"_s;
        QTest::newRow("no bot") << "null"_ba << u"已連接 LINE 官方帳號"_s;
    }
    void connectSucceeds()
    {
        QFETCH(QByteArray, bot);
        QFETCH(QString, snack);
        // The parsed value is dereferenced at once, so each row has to hold valid JSON; "null" is
        // valid and stands for no bot.
        line->bot = *parseJson(bot);
        // The connect reply then carries no webhook test, which is why testResult() and
        // testCallout() stay empty below while the check card still appears.
        line->testOnConnect = false;
        openPage();
        const int statusReads = cloud->count(u"GET /v1/status"_s);
        // Blanks around the secret, as a careless copy brings along. The body compared further
        // down holds the 32 letters without them, so they are trimmed before sending.
        fill(u" "_s + QString(32, u's') + u" "_s, u"token"_s);
        QTRY_VERIFY(page->form()->saveButton()->isEnabled());
        page->form()->saveButton()->click();
        // A connect is two requests and a status read: on a busy machine that takes a while.
        QTRY_VERIFY_WITH_TIMEOUT(page->configured(), 20000);
        QTRY_COMPARE(snackOf(page), snack);
        QVERIFY(page->justSaved());
        QVERIFY(!page->testResult());
        // After a success the form lets go of both credentials, unlike after a failure, where
        // connectFailures expects them to stay for correction.
        QCOMPARE(page->form()->secret(), QString());
        QCOMPARE(page->form()->token(), QString());
        QVERIFY(!page->showsForm());
        // The check card shows although the reply held no test; the cloud status is read again.
        QTRY_VERIFY(page->checkCard() && page->checkCard()->isVisible());
        QVERIFY(!page->testCallout());
        QTRY_COMPARE(cloud->count(u"GET /v1/status"_s), statusReads + 1);
        const auto posts = cloud->requestsFor(u"POST /v1/line"_s);
        QCOMPARE(posts.size(), 1);
        // Compares the body byte for byte, so the names, the order of the two keys and the absence
        // of anything else are all fixed.
        QCOMPARE(posts[0].body, "{\"channel_secret\":\"" + QByteArray(32, 's') + "\",\"channel_access_token\":\"token\"}");
        // The credentials are nowhere on the page now.
        for (QLineEdit *field : page->findChildren<QLineEdit *>())
            QVERIFY(!field->text().contains(u"ssss"_s));
    }

    // A read that was asked for before a connect and answers after it changes nothing.
    void anOlderReadNeverUndoesAConnect()
    {
        openPage();
        // The body is made here, while the channel is still unconnected. If the page applied this
        // answer after the connect, configured() would turn false again.
        cloud->script(u"GET /v1/line"_s, FakeReply::ok(line->statusJson()).heldUntil(u"old read"_s));
        page->refreshButton()->click();
        QTRY_VERIFY(page->isLoading());
        fill(QString(32, u's'), u"token"_s);
        // Sent while the older read is still open, so a running reload must not block the connect.
        page->form()->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->configured(), 20000);
        cloud->release(u"old read"_s);
        // Waits until the held read is finished for the page; only then does the check below prove
        // that its content was dropped.
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->configured());
        QCOMPARE(page->hero()->titleLabel()->text(), u"小樹美髮"_s);
    }

    // The page goes while its connect runs: the answer reaches nothing, and no snack bar shows.
    void pageGoneWhileConnecting()
    {
        openPage();
        cloud->script(u"POST /v1/line"_s, FakeReply::ok(line->statusJson()).heldUntil(u"connect"_s));
        fill(QString(32, u's'), u"token"_s);
        page->form()->saveButton()->click();
        // A sanitized build on a busy machine may take a while to send it.
        QTRY_COMPARE_WITH_TIMEOUT(cloud->count(u"POST /v1/line"_s), 1, 20000);
        // Deleted directly and not by closing the window, so the window, which may have a toast
        // host, stays alive to be asked for a snack bar at the end.
        delete page.data();
        QVERIFY(!page);
        // The client belongs to the workspace's scope and not to the page. The write still counts
        // as in flight after the page is gone, so deleting the page does not cancel it.
        WorkerApi *client = WorkspaceScope::of(ws.get())->api();
        QCOMPARE(client->writesInFlight(), 1);
        cloud->release(u"connect"_s);
        QTRY_COMPARE(client->writesInFlight(), 0);
        // Gives callbacks still waiting in the queue a turn; a snack bar that came one step late
        // would otherwise go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(snackOf(window.get()), QString());
    }

    // ---- Re-test

    void retestFailureShowsTheCalloutAndReloads()
    {
        connectChannel();
        // The result of the next webhook test: reason "timeout", status 502, detail "no route".
        // The callout below joins them to "timeout（HTTP 502）" with the detail on a line of its
        // own.
        line->nextTest = [] { return FakeLine::failedTest(u"timeout"_s, 502, u"no route"_s); };
        openPage();
        const int loads = cloud->count(u"GET /v1/line"_s);
        QVERIFY(page->retestButton());
        QTest::mouseClick(page->retestButton(), Qt::LeftButton);
        QTRY_VERIFY(page->testResult());
        QTRY_VERIFY(page->testCallout() && page->testCallout()->isVisible());
        QCOMPARE(titleOf(page->testCallout()), u"Webhook 測試失敗"_s);
        QCOMPARE(messageOf(page->testCallout()),
                 u"LINE 無法把訊息送到你的雲端客服。\n原因：timeout（HTTP 502）\nno route\n"
                 u"可以稍等幾秒後按「重新測試」；若持續失敗，請確認雲端客服已部署完成，或聯絡客服協助。"_s);
        QCOMPARE(snackOf(page), u"Webhook 測試未通過，請查看下方說明"_s);
        // A failed test still reloads the status, once: the test ran and was answered. Compare the
        // lost answer in retestSuccessAndNetworkFailure, after which nothing is read again.
        QTRY_COMPARE(cloud->count(u"GET /v1/line"_s), loads + 1);
        QTRY_VERIFY(!page->isTesting());

        // A reply without a test removes the callout.
        line->nextTest = [] { return Json(); };
        QTest::mouseClick(page->retestButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->testResult());
        QTRY_VERIFY(!page->isTesting());
        QVERIFY(!page->testCallout());
        QCOMPARE(snackOf(page), u"Webhook 測試未通過，請查看下方說明"_s);
    }

    void retestSuccessAndNetworkFailure()
    {
        connectChannel();
        openPage();
        // Taken before the test is pressed, so that the one reload after it can be told from the
        // reads made while opening.
        const int opened = cloud->count(u"GET /v1/line"_s);
        QTest::mouseClick(page->retestButton(), Qt::LeftButton);
        QTRY_VERIFY(page->testCallout());
        QCOMPARE(titleOf(page->testCallout()), u"Webhook 測試成功"_s);
        QCOMPARE(snackOf(page), u"Webhook 測試成功"_s);
        QTRY_VERIFY(!page->isTesting());
        // A test that went through reloads the status once; the reload may still be on its way.
        const int loads = opened + 1;
        // The reload has to arrive before the next step; one that came later would be mistaken for
        // a reload caused by the lost answer.
        QTRY_COMPARE(cloud->count(u"GET /v1/line"_s), loads);

        cloud->script(u"POST /v1/line/test"_s, FakeReply::answerLost());
        QTest::mouseClick(page->retestButton(), Qt::LeftButton);
        QTRY_VERIFY(snackOf(page).startsWith(u"測試失敗："_s));
        // There must be a reason after the prefix; its wording is left open, because it comes from
        // the network layer.
        QVERIFY(snackOf(page).size() > QStringLiteral("測試失敗：").size());
        QTRY_VERIFY(!page->isTesting());
        // The earlier result stays, and nothing is reloaded.
        QVERIFY(page->testResult() && page->testResult()->success);
        // Checked after the test has ended, so a reload started by the failure would show as one
        // read too many.
        QCOMPARE(cloud->count(u"GET /v1/line"_s), loads);
    }

    // ---- Members and layout

    void managerOnAConnectedChannel()
    {
        connectChannel();
        openPage(u"manager"_s);
        QVERIFY(!page->canManage());
        // The list is compared as a whole, so neither the button for new credentials nor the one
        // for disconnecting is among the manager's actions.
        QCOMPARE(page->hero()->actions(), (QList<QWidget *>{page->retestButton()}));
        QTRY_VERIFY(page->lockCallout() && page->lockCallout()->isVisible());
        QCOMPARE(messageOf(page->lockCallout()), u"只有店主可以連接、更換或中斷 LINE 官方帳號；你可以查看狀態與重新測試。"_s);
        QTRY_VERIFY(page->webhookField() && page->webhookField()->isVisible());
        QCOMPARE(page->webhookField()->value(), kHook);
        QVERIFY(page->guideExpander() && !page->guideExpander()->isOpen());
        QVERIFY(!page->guideSteps()->isVisible());
        QVERIFY(!page->showsForm());
        // The webhook is active and nothing was saved in this visit, so there is no reason for the
        // check card; the equal addresses likewise leave no mismatch.
        QVERIFY(!page->checkCard());
        QVERIFY(!page->mismatchCallout());
        QTest::mouseClick(page->guideExpander()->header(), Qt::LeftButton);
        QTRY_VERIFY(page->guideSteps()->isVisible());
    }

    // With no channel there is nothing to re-test, so the hero has no action for a manager at all.
    // The address and the guide are still there to be read, next to the notice that only the owner
    // can connect.
    void managerOnAnUnconnectedChannel()
    {
        openPage(u"manager"_s);
        QVERIFY(page->hero()->actions().isEmpty());
        QCOMPARE(page->hero()->titleLabel()->text(), u"尚未連接 LINE 官方帳號"_s);
        QVERIFY(page->lockCallout());
        QVERIFY(page->webhookField());
        QVERIFY(page->guideExpander());
        QVERIFY(!page->showsForm());
    }

    // The owner, unconnected: the webhook card, then guide and form side by side (11 : 9, 16
    // apart) from a content width of 860, stacked, guide first, below it.
    void ownerGuideBesideTheForm()
    {
        openPage(u"owner"_s, 1000);
        // Low enough that the page scrolls in both arrangements: the scroll bar's room stays taken.
        window->resize(1000, 500);
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(page->guideCard());
        QWidget *split = page->guideCard()->parentWidget();
        // Less than 1000 - 48 = 952 means that the scroll bar has already taken its share of the
        // width. Measured earlier, the frame below would be too small by the bar's width.
        QTRY_VERIFY(split->width() > 0 && split->width() < 1000 - 48);
        // All that lies between the window's edge and the two cards. It stays constant while the
        // scroll bar does, so a window of contentWidth + frame gives the cards exactly that width,
        // and the limit can be tried to the pixel.
        const int frame = window->width() - split->width();
        for (const int contentWidth : {860, 859}) {
            window->resize(contentWidth + frame, 500);
            QTRY_COMPARE(split->width(), contentWidth);
            QWidget *guide = page->guideCard();
            QWidget *form = page->form();
            QTRY_VERIFY(form->isVisible());
            if (contentWidth >= 860) {
                QTRY_COMPARE(form->y(), guide->y());
                // QRect::right() is x + width - 1, hence the extra 1. Of 860 pixels 844 are left
                // beside the gap, split into about 464 and 380: the guide's right is 463, the form
                // starts at 480, and 480 - 463 - 1 = 16.
                QCOMPARE(form->x() - guide->geometry().right() - 1, 16);
                const double ratio = double(guide->width()) / form->width();
                // Whole pixels cannot give 11 : 9 exactly; 464 / 380 is 1.221 against 1.222, well
                // within the tolerance.
                QVERIFY2(std::abs(ratio - 11.0 / 9.0) < 0.02, qPrintable(QString::number(ratio)));
            } else {
                // One pixel narrower and the arrangement turns: the form lies below the guide and
                // both have the same width.
                QTRY_VERIFY(form->y() > guide->geometry().bottom());
                QCOMPARE(form->width(), guide->width());
            }
        }
        // The webhook card stands above both.
        QVERIFY(page->webhookField()->mapTo(page, QPoint()).y() < page->guideCard()->mapTo(page, QPoint()).y());
    }

    void connectedHeroAndFacts()
    {
        connectChannel(false);
        // Must follow connectChannel(), which sets the endpoint to the shop's own address.
        // Together with the inactive webhook this brings up both callouts at once.
        line->endpoint = kHook + u"/other"_s;
        openPage();
        StatusHero *hero = page->hero();
        QCOMPARE(hero->titleLabel()->text(), u"小樹美髮"_s);
        QCOMPARE(hero->subtitleLabel()->text(), u"@tree-salon"_s);
        // The owner has three actions here, where managerOnAConnectedChannel finds the re-test
        // alone.
        QCOMPARE(hero->actions().size(), 3);
        // The callouts are new children of the shown page: they show a turn later.
        QTRY_VERIFY(page->inactiveCallout() && page->inactiveCallout()->isVisible());
        QTRY_VERIFY(page->mismatchCallout() && page->mismatchCallout()->isVisible());
        // LINE reports the webhook switched off: the check card shows without a save.
        QVERIFY(page->checkCard());
        // The hero shows the address that LINE holds, not the shop's own, so with the two
        // different the fact must end in "/other".
        auto *fact = hero->findChild<HeroFact *>();
        QVERIFY(fact);
        QCOMPARE(fact->valueText()->text(), kHook + u"/other"_s);

        // "更新憑證" opens the form in replace mode; "收起" keeps what was typed.
        QTest::mouseClick(page->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->isEditing() && page->showsForm());
        QCOMPARE(page->form()->titleText()->text(), u"更新憑證"_s);
        QVERIFY(page->form()->cancelButton()->isVisible());
        QVERIFY(!page->form()->footerNote()->isVisible());
        // Typed to tell the two ways of closing apart: the text survives folding the form away,
        // but not the cancel button.
        fill(u"abc"_s, u"def"_s);
        QCOMPARE(page->editButton()->text(), u"收起"_s);
        QTest::mouseClick(page->editButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->showsForm());
        QTest::mouseClick(page->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->showsForm());
        QCOMPARE(page->form()->secret(), u"abc"_s);
        // "取消" closes it and empties both fields.
        QTest::mouseClick(page->form()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->showsForm());
        QCOMPARE(page->form()->secret(), QString());
        QCOMPARE(page->form()->token(), QString());
    }

    void withoutAWebhookRecordTheStateIsUnknown()
    {
        // Two things are missing separately: LINE's record of the webhook, which makes the state
        // unknown, and the shop's own address, which leaves nothing to copy. Unknown must not pass
        // for switched off, so neither the inactive callout nor the check card may appear.
        connectChannel();
        line->hasWebhook = false;
        line->webhookUrl.clear();
        openPage();
        QStringList pills;
        for (StatusPill *p : page->hero()->pillsBox()->findChildren<StatusPill *>())
            pills << p->label();
        // The whole list is compared, so the order counts and a further pill would fail the test.
        QCOMPARE(pills, (QStringList{u"已連接"_s, u"Webhook 無法取得狀態"_s}));
        QVERIFY(!page->checkCard());
        QVERIFY(!page->inactiveCallout());
        // No address at all: "—" and no copy.
        QCOMPARE(page->webhookField()->shownText(), u"—"_s);
        QVERIFY(!page->webhookField()->copyButton()->isEnabled());
        QCOMPARE(page->hero()->findChild<HeroFact *>()->valueText()->text(), u"—"_s);
    }

    // ---- Disconnect

    void disconnectAsked()
    {
        connectChannel();
        line->nextTest = [] { return FakeLine::successfulTest(); };
        openPage();
        // A test result is put on the page first, so that the steps below can see it survive a
        // failed disconnect and go with a successful one.
        QTest::mouseClick(page->retestButton(), Qt::LeftButton);
        QTRY_VERIFY(page->testCallout());
        QTRY_VERIFY(!page->isTesting());

        // Closed without an answer: nothing is sent.
        QTest::mouseClick(page->disconnectButton(), Qt::LeftButton);
        AppDialog *dialog = shownAppDialog();
        QVERIFY(dialog);
        QStringList texts;
        for (KitText *t : dialog->findChildren<KitText *>())
            texts << t->text();
        QVERIFY2(texts.contains(u"中斷 LINE 連接？"_s), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(u"中斷後，顧客傳來的訊息不會再進入收件匣，AI 也不會回覆。\n"
                               u"已儲存的對話紀錄不會被刪除，之後可以重新貼上憑證再次連接。"_s));
        // Guarded, so that the wait below ends when the dialog is really deleted and not just
        // hidden. The next shownAppDialog() then cannot pick up the old one.
        QPointer<AppDialog> closing(dialog);
        QTest::mouseClick(shownButton(dialog, u"取消"_s), Qt::LeftButton);
        QTRY_VERIFY(!closing);
        // One more turn of the event loop lets whatever follows the closing run, so that a request
        // sent by mistake would be counted.
        QTest::qWait(0);
        QCOMPARE(cloud->count(u"DELETE /v1/line"_s), 0);

        // A failed disconnect changes nothing.
        cloud->script(u"DELETE /v1/line"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        QTest::mouseClick(page->disconnectButton(), Qt::LeftButton);
        dialog = shownAppDialog();
        QVERIFY(dialog);
        QTest::mouseClick(shownButton(dialog, u"中斷連接"_s), Qt::LeftButton);
        QTRY_COMPARE(cloud->count(u"DELETE /v1/line"_s), 1);
        QTRY_COMPARE(snackOf(page), u"中斷連接失敗：資料庫忙碌"_s);
        QTRY_VERIFY(!page->isDisconnecting());
        QVERIFY(page->configured());
        // The earlier test result is still there, so the page clears its state only once the
        // service has confirmed the disconnect.
        QVERIFY(page->testCallout());

        // Answered "中斷連接": removed, and the reload shows the unconnected hero.
        QTest::mouseClick(page->disconnectButton(), Qt::LeftButton);
        dialog = shownAppDialog();
        QVERIFY(dialog);
        QTest::mouseClick(shownButton(dialog, u"中斷連接"_s), Qt::LeftButton);
        // Two in all: the failed one and this one, none from the cancelled dialog.
        QTRY_COMPARE(cloud->count(u"DELETE /v1/line"_s), 2);
        QTRY_VERIFY(!page->configured());
        QTRY_VERIFY(!page->isDisconnecting());
        QCOMPARE(snackOf(page), u"已中斷 LINE 連接"_s);
        QVERIFY(!page->testCallout());
        QVERIFY(!page->checkCard());
        QCOMPARE(page->hero()->titleLabel()->text(), u"尚未連接 LINE 官方帳號"_s);
    }

    // ---- The guide, the consoles and the frames

    void guideOpensTheConsoles()
    {
        openPage();
        QList<LineGuideStep> steps = lineGuideSteps();
        QCOMPARE(steps.size(), 8);
        QCOMPARE(steps[0].title, u"啟用 Messaging API"_s);
        QCOMPARE(steps[7].title, u"開啟 Webhook、關閉內建自動回覆"_s);
        QPushButton *developers = nullptr;
        // The button is looked up again on each try, because it may not exist yet on the first,
        // and the assignment keeps the one that was found visible.
        QTRY_VERIFY_WITH_TIMEOUT((developers = page->guideSteps()->buttonOf(2)) && developers->isVisible(), 20000);
        QCOMPARE(developers->text(), u"開啟 LINE Developers"_s);
        // Pressed as the button itself: a click sent by position lands on whatever stands over the
        // button at that moment, which on a busy machine may still be a fading overlay.
        developers->click();
        // The entire list is compared, so one press opens exactly one address.
        QCOMPARE(opener.opened, (QList<QUrl>{QUrl(lineDevelopersConsoleUrl())}));
        QVERIFY(lineDevelopersConsoleUrl().startsWith(u"https://"_s));
        QVERIFY(lineDevelopersConsoleUrl().endsWith(u"/console/"_s));
        // buttonOf() returns null for a step without a console to open, so callers must check it
        // before use.
        QVERIFY(!page->guideSteps()->buttonOf(3));
        page->guideSteps()->buttonOf(1)->click();
        QCOMPARE(opener.opened.last(), QUrl(lineOaManagerUrl()));
    }

    void stepDotFigures()
    {
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        for (const auto &[diameter, size] : {std::pair{22, 12}, std::pair{28, 14}, std::pair{20, 12}}) {
            StepDot dot(3, Qt::red, diameter);
            QCOMPARE(StepDot::figureSize(diameter), size);
            // The font is set in points, so the size is turned back into pixels: at 96 dpi 9 pt
            // gives 9 × 96 / 72 = 12. Using the screen's own dpi keeps the test valid on other
            // displays, and rounding takes up small fractions.
            QCOMPARE(qRound(dot.figureFont().pointSizeF() * dpi / 72.0), size);
            QCOMPARE(dot.figureFont().weight(), QFont::Bold);
        }
    }

    void loadFailureWithoutAStatus()
    {
        // Scripted before the sign-in, so that the page's very first read fails and it has no
        // status to fall back on.
        cloud->script(u"GET /v1/line"_s, FakeReply::error(500, u"internal"_s, u"暫時無法使用"_s));
        signInScoped(shopWorkspace());
        // The window is built by hand because openPage() waits for a status, which does not come
        // here until the retry.
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        auto *layout = new QVBoxLayout(window.get());
        page = new LineConnectPage(ws.get(), true);
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(page->errorState() && page->errorState()->isVisible());
        QCOMPARE(page->loadError(), std::optional<QString>(u"暫時無法使用"_s));
        QAbstractButton *retry = shownButton(page->errorState(), u"重試"_s);
        QVERIFY(retry);
        // The scripted failure is used up by the first read, so the retry gets the fake's normal
        // answer.
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(page->status());
        QTRY_VERIFY(page->hero() && page->hero()->isVisible());
        // Later failures keep what is shown.
        cloud->script(u"GET /v1/line"_s, FakeReply::error(500, u"internal"_s, u"暫時無法使用"_s));
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        // The second failure meets a page that already has a status: the error is recorded, but
        // the hero stays and the full error state does not return.
        QTRY_VERIFY(page->loadError());
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->hero());
        QVERIFY(!page->errorState());
    }

    void standAlonePageGoesWithItsBackButton()
    {
        openPage();
        // Counts the signal; a single click on the back button has to send it exactly once, right
        // within the click.
        QSignalSpy finished(page.data(), &LineConnectPage::finished);
        QAbstractButton *back = nullptr;
        for (QToolButton *b : page->findChildren<QToolButton *>())
            if (b->accessibleName() == u"返回"_s)
                back = b;
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        // Centred 1080 wide above 1128.
        window->resize(1400, 900);
        // At a page width of 1400 the margin is (1400 - 1080) / 2 = 160. Polled because the layout
        // follows the resize a little later.
        QTRY_COMPARE(page->content()->layout()->contentsMargins().left(), (page->width() - 1080) / 2);
    }

    // The settings page's line section: the embedded page inside the cloud guard, with the whole
    // height, gone with the section.
    void settingsPageShowsItInItsGuard()
    {
        connectChannel();
        signInScoped(shopWorkspace());
        // Lives on the stack, so it is gone before cleanup() ends the workspace it works on.
        SettingsPage settings(nullptr, ws.get(), SettingsSection::line);
        settings.resize(1000, 800);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        LineConnectPage *embedded = settings.lineConnectPage();
        QVERIFY(embedded);
        QVERIFY(embedded->embedded());
        auto *guard = qobject_cast<CloudGuard *>(embedded->parentWidget());
        QVERIFY(guard);
        // The guard decides what is shown, so its page view is waited for before the embedded page
        // is expected to be visible.
        QTRY_COMPARE(guard->view(), GuardView::page);
        QTRY_VERIFY(embedded->isVisible() && embedded->status());
        QVERIFY(embedded->configured());
        QCOMPARE(guard->height(), settings.height());
        settings.setSection(SettingsSection::cloud);
        // Checked without waiting: leaving the section has to drop the page at once.
        QVERIFY(!settings.lineConnectPage());
    }

    // The widths fall on both sides of the 860 limit for the owner's form: 1200 has guide and form
    // side by side, 800 has them stacked. The other rows cover the connected page, embedded and on
    // a narrow window.
    void layoutInBothThemes_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("width");
        QTest::newRow("owner unconnected 1200") << u"owner"_s << false << false << 1200;
        QTest::newRow("owner unconnected 800") << u"owner"_s << false << false << 800;
        QTest::newRow("owner connected embedded 1100") << u"owner"_s << true << true << 1100;
        QTest::newRow("manager connected 700") << u"manager"_s << true << false << 700;
    }
    void layoutInBothThemes()
    {
        QFETCH(QString, role);
        QFETCH(bool, connected);
        QFETCH(bool, embedded);
        QFETCH(int, width);
        // The webhook is left inactive on purpose, so that the callout and the check card take
        // part in the layout. This has to come before openPage(), whose first read picks it up.
        if (connected)
            connectChannel(false);
        openPage(role, width, embedded);
        // The page is opened once and the theme changed under it, so the check also covers widgets
        // that have to follow a switch while shown.
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            QVERIFY(checkLayout(window.get(), u"line-%1-%2-%3"_s.arg(QString::fromLatin1(QTest::currentDataTag()))
                                                    .arg(width)
                                                    .arg(dark ? u"dark"_s : u"light"_s)));
        }
        // The theme manager is shared by the whole class, so the light theme is put back for the
        // next row or test.
        theme->setDark(false, false);
    }
};

QTEST_MAIN(TestLineConnectPage)
#include "tst_line_connect_page.moc"
