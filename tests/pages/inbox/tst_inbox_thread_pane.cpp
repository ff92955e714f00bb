/*
 * Drives a real thread pane and its conversation controller against a fake cloud and checks what
 * the pane shows, what it sends and how its list scrolls and paints. A test seeds the store, then
 * calls open(), which loads the controller, shows the pane in a window and empties the request
 * log, so later counts cover only what the test caused. The pane, controller, store and drafts are
 * shared through members that are renewed around each test. Seeding has to come before open(),
 * because the controller starts from the stored conversation.
 */
#include "core/auth_controller.h"
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "models/inbox/inbox_conv_controller.h"
#include "pages/inbox/inbox_thread_entries.h"
#include "pages/inbox/inbox_thread_pane.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/toast_host.h"
#include "widgets/inbox/inbox_close_dialog.h"
#include "widgets/inbox/inbox_reply_window.h"
#include "widgets/inbox/inbox_message_bubbles.h"
#include "workspace_fixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The same id is written out in the three routes below and keys the drafts, so they change
// together.
constexpr qint64 kConv = 12;
const QString kPatch = QStringLiteral("PATCH /v1/conversations/12");
const QString kDetail = QStringLiteral("GET /v1/conversations/12");
const QString kMessages = QStringLiteral("GET /v1/conversations/12/messages");

// Calls `seen` for every event of one type that the watched object receives.
class EventCounter : public QObject {
public:
    // The callback runs inside the event filter, before the watched object handles the event, so
    // whatever it captures has to live as long as the counter is installed.
    EventCounter(QEvent::Type type, std::function<void()> seen) : m_type(type), m_seen(std::move(seen)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        // False lets the event go on to the watched object; true would swallow the paint that is
        // being counted.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

} // namespace

// Qt Test runs all functions and data rows on one instance of this class, so a member keeps its
// value from one test to the next unless init() or cleanup() resets it.
class TestInboxThreadPane : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeInboxStore *store = nullptr;
    // The controller and the pane hold this as a raw pointer, so it is created before them and
    // released after them.
    std::unique_ptr<ServerClock> serverClock;
    std::unique_ptr<ConvController> ctl;
    std::unique_ptr<QWidget> window;
    // Unsent text by conversation id. It lives outside the pane, so text can outlast one pane and
    // be picked up by the next.
    QHash<qint64, QString> drafts;
    // Owned by `window` as its child; closePane() may delete it earlier, and Qt then takes it off
    // the window's list of children.
    ThreadPane *pane = nullptr;
    // Counts calls of the reload hook that open() supplies when a test brings none of its own.
    int panelReloads = 0;

    // Stores the conversation and `count` messages. Entries in `members` replace the defaults or
    // add to them, so a test names only what matters to it.
    void seed(int count, Json members = Json::object())
    {
        // Version 3 is what the first PATCH of a test has to carry; the expected bodies below
        // depend on it.
        Json c = {{"id", kConv}, {"line_user_id", "U12"}, {"display_name", "陳小姐"}, {"status", "open"},
                  {"mode", "auto"}, {"version", 3}};
        for (auto it = members.begin(); it != members.end(); ++it)
            c[it.key()] = it.value();
        store->addConversation(c);
        // Message i is dated 20 seconds times i after a point one hour ago. The largest seed here,
        // 120, ends 2400 seconds in, still 20 minutes before now.
        const qint64 start = clock.now().toSecsSinceEpoch() - 3600;
        // Ids divisible by 3 are outgoing, the rest incoming: a seed of 1 or 2 has only customer
        // messages, a seed of 12 has eight of them in runs of two.
        for (int i = 1; i <= count; ++i)
            store->addMessage(kConv, {{"id", i}, {"direction", i % 3 ? "in" : "out"}, {"sender", "ann@shop.tw"},
                                      {"text", "第 " + std::to_string(i) + " 則訊息"}, {"created_at", start + i * 20}});
    }

    // The controller after its first load, and a pane `width` wide in a window.
    void open(int width = 800, bool lineOk = true, ThreadPane::Hooks hooks = {})
    {
        // Reads the conversation back out of the store, so the controller begins with the seeded
        // version and status.
        ctl = std::make_unique<ConvController>(
            api.get(), serverClock.get(), Conversation::fromJson(store->conversation(kConv)), [] { return true; },
            [](const Conversation &) {});
        await(ctl->retryInitial());
        await(ctl->refreshDetail());
        window = std::make_unique<QWidget>();
        window->resize(width, 600);
        // Fills in just this hook; hooks set by the caller stay as they are.
        if (!hooks.onReloadPanel)
            hooks.onReloadPanel = [this] { ++panelReloads; };
        pane = new ThreadPane(ctl.get(), serverClock.get(), lineOk, &drafts, false, hooks, nullptr, window.get());
        pane->setGeometry(0, 0, width, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Drops the requests of the two loads above, so a test can expect a count of 0 or 1 from
        // here on.
        cloud->clearRequests();
    }

    // Removes the pane alone. Controller, window and drafts stay, so a test can look at what was
    // left behind and build a second pane on it.
    void closePane()
    {
        delete pane;
        pane = nullptr;
    }

    // Gives an empty string both when no host exists in the window and when nothing is showing, so
    // tests can poll it from the start.
    QString toast() const
    {
        ToastHost *host = ToastHost::find(window.get());
        return host && host->isShowing() ? host->message() : QString();
    }

    // The body of the newest PATCH as text, empty if none was sent. Comparing text catches members
    // that should not be there as well as missing ones.
    QByteArray lastPatch() const
    {
        const auto list = cloud->requestsFor(kPatch);
        return list.isEmpty() ? QByteArray() : dumpJson(list.last().json.value_or(Json()));
    }

private Q_SLOTS:
    // Runs before every test and data row. The cloud has to be up before the store can serve on
    // it, and sign-in has to reach Ready before the workspace clock is used.
    void init()
    {
        QVERIFY(startCloud());
        // The fake server tells the time from the fixture's clock, so stored timestamps and reply
        // deadlines are measured on one time line.
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        store = FakeInboxStore::serve(*cloud);
        signInTo(shopWorkspace());
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        serverClock = std::make_unique<ServerClock>(ws->clock());
        drafts.clear();
        panelReloads = 0;
    }

    // Also runs after a failed test, when some of these may never have been created; resetting an
    // empty pointer does nothing. Each object goes before the ones it points to.
    void cleanup()
    {
        window.reset(); // the pane goes before the controller
        pane = nullptr;
        ctl.reset();
        serverClock.reset();
        endWorkspace();
    }

    void headerWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<bool>("copy");
        // 499 and 500 sit on both sides of the width where labels appear. The copy button comes
        // somewhere above 560 and is there by 640; the rows leave the exact point open.
        QTest::newRow("499") << 499 << false << false;
        QTest::newRow("500") << 500 << true << false;
        QTest::newRow("560") << 560 << true << false;
        QTest::newRow("640") << 640 << true << true;
    }

    void headerWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, labelled);
        QFETCH(bool, copy);
        // The reply deadline lies 20 seconds ahead, so the window is still running when the badge
        // is read.
        seed(2, {{"reply_expires_at", clock.now().toSecsSinceEpoch() + 20}});
        open(width);
        // The cast tells the two forms apart: a labelled action is a QPushButton, while the narrow
        // form is another button class and casts to null.
        QCOMPARE(bool(qobject_cast<QPushButton *>(pane->closeButton())), labelled);
        QCOMPARE(bool(qobject_cast<QPushButton *>(pane->takeOverButton())), labelled);
        // The tooltip has to name the action at every width, since the narrow form shows no words.
        QCOMPARE(pane->closeButton()->toolTip().contains(QStringLiteral("結案")), true);
        QCOMPARE(bool(pane->copyButton()), copy);
        QCOMPARE(pane->badge()->withLabel(), copy);
        QCOMPARE(pane->badge()->text().startsWith(QStringLiteral("免費回覆 ")), copy);
        // No onTogglePanel hook was passed, so there is no panel button; headerWords() passes one
        // and gets it.
        QVERIFY(!pane->panelButton() && !pane->backButton());
    }

    void headerWords()
    {
        // The conversation has its own name and an empty picture, and the contact added next has
        // different ones, so the checks show that the contact's values win.
        seed(1, {{"status", "closed"}, {"resolution", "spam"}, {"mode", "manual"}, {"picture_url", ""}});
        store->setContact(QStringLiteral("U12"), {{"display_name", "<b>陳</b>"}, {"picture_url", "https://p/2"}});
        open(700, true, {.onTogglePanel = [] {}});
        // The tags come through as literal characters: a name chosen by the customer is not
        // treated as markup.
        QCOMPARE(pane->displayName(), QStringLiteral("<b>陳</b>"));
        QCOMPARE(pane->pictureUrl(), QStringLiteral("https://p/2"));
        QCOMPARE(pane->statusText(), QStringLiteral("已結案（垃圾訊息）"));
        QCOMPARE(pane->modeText(), QStringLiteral("人工處理中"));
        // Status and mode each pick one button of a pair: closed gives reopen instead of close,
        // manual gives resume instead of take over.
        QVERIFY(pane->reopenButton() && !pane->closeButton());
        QVERIFY(pane->resumeButton() && !pane->takeOverButton());
        QVERIFY(pane->panelButton());
        QCOMPARE(pane->panelButton()->toolTip(), plainToolTip(QStringLiteral("顧客資料")));
        pane->setPanelOpen(true);
        QCOMPARE(pane->panelButton()->toolTip(), plainToolTip(QStringLiteral("隱藏顧客資料")));
        QVERIFY(pane->panelButton()->isChecked());
    }

    void actions_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("action"); // 0 take over, 1 resume, 2 reopen
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("snack");
        QTest::newRow("take over") << "open" << "auto" << 0 << QByteArray(R"({"mode":"manual","version":3})")
                                   << "已接手對話，AI 暫停回覆這位顧客";
        // Resuming a pending conversation also sets it to open; the next row starts from open and
        // must leave `status` out of the body.
        QTest::newRow("resume pending") << "pending" << "manual" << 1
                                        << QByteArray(R"({"mode":"auto","status":"open","version":3})")
                                        << "已恢復 AI 自動回覆";
        QTest::newRow("resume open") << "open" << "manual" << 1 << QByteArray(R"({"mode":"auto","version":3})")
                                     << "已恢復 AI 自動回覆";
        QTest::newRow("reopen") << "closed" << "auto" << 2 << QByteArray(R"({"status":"open","version":3})")
                                << "已重新開啟對話";
    }

    void actions()
    {
        QFETCH(QString, status);
        QFETCH(QString, mode);
        QFETCH(int, action);
        seed(1, {{"status", status.toStdString()}, {"mode", mode.toStdString()}});
        open();
        QAbstractButton *button = action == 0 ? pane->takeOverButton()
                                  : action == 1 ? pane->resumeButton()
                                                : pane->reopenButton();
        QVERIFY(button);
        button->click();
        // Busy has to be set within the click itself, before any reply, so a second click cannot
        // start another action.
        QVERIFY(pane->busy());
        // While an action runs, a close button that exists must be disabled. The reopen row is let
        // through, as it starts from a closed conversation.
        QVERIFY(!pane->closeButton() || !pane->closeButton()->isEnabled() || action == 2);
        QTRY_VERIFY(!pane->busy());
        QTEST(lastPatch(), "patch");
        QTEST(toast(), "snack");
        // The controller has taken over the version from the reply, 3 becoming 4, so a following
        // PATCH does not go out with a stale one.
        QCOMPARE(ctl->conversation().version, 4);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("409") << 409 << "對話已被更新，已重新載入" << true;
        QTest::newRow("422") << 422 << "操作失敗：狀態不符" << false;
    }

    void failures()
    {
        QFETCH(int, status);
        seed(1);
        open();
        // The stored version jumps to 9 while the controller still holds 3, so its PATCH
        // conflicts. The other case scripts a refusal that has nothing to do with versions.
        if (status == 409)
            store->addConversation({{"id", kConv}, {"line_user_id", "U12"}, {"version", 9}}); // changed elsewhere
        else
            cloud->script(kPatch, FakeReply::json({{"ok", false}, {"message", "狀態不符"}}, 422));
        pane->takeOver();
        QTRY_VERIFY(!pane->busy());
        QTEST(toast(), "snack");
        // open() emptied the log, so any detail request seen here is the reload after the
        // conflict; a 422 must not cause one.
        QTEST(cloud->count(kDetail) > 0, "reloads");
        if (status == 409)
            QCOMPARE(ctl->conversation().version, 9);
        QVERIFY(pane->takeOverButton()->isEnabled());
    }

    void closeFlow_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("reloads");
        QTest::newRow("resume") << true << "" << "已結案（垃圾訊息）" << "" << 0;
        // With the resume box cleared the conversation stays manual, so the toast says so and
        // offers the resume as its action.
        QTest::newRow("stay manual") << false << " 停車 " << "已結案（垃圾訊息），目前仍為人工模式" << "恢復 AI" << 1;
    }

    void closeFlow()
    {
        QFETCH(bool, resume);
        QFETCH(QString, note);
        seed(1, {{"mode", "manual"}});
        open();
        pane->closeButton()->click();
        CloseConversationDialog *dialog = pane->closeDialog();
        // The click returns while the dialog is open, which is what lets the test go on to fill it
        // in.
        QVERIFY(dialog && dialog->isVisible());
        // Choice 3 is the one sent as "spam", checked against the PATCH below.
        dialog->choices()->button(3)->click();
        // The resume box starts ticked: the first row leaves it alone and expects `mode` in the
        // PATCH, the second clears it and expects none.
        if (!resume)
            dialog->resumeBox()->click();
        dialog->noteEdit()->setPlainText(note);
        dialog->submitButton()->click();
        QTRY_COMPARE(cloud->count(kMessages), 1); // the forced poll comes last
        QTEST(toast(), "snack");
        QTEST(ToastHost::find(window.get())->actionLabel(), "action");
        QTEST(panelReloads, "reloads");
        const Json sent = cloud->requestsFor(kPatch).last().json.value_or(Json());
        QCOMPARE(sent["resolution"], Json("spam"));
        QCOMPARE(sent.contains("mode"), resume);
        if (!resume) {
            // The toast's action sends a second PATCH, which has to use version 4 from the close
            // just made, not the seeded 3.
            ToastHost::find(window.get())->triggerAction();
            QTRY_COMPARE(toast(), QStringLiteral("已恢復 AI 自動回覆"));
            QCOMPARE(dumpJson(cloud->requestsFor(kPatch).last().json.value_or(Json())),
                     QByteArray(R"({"mode":"auto","version":4})"));
        }
    }

    void closeDismissedSendsNothing()
    {
        seed(1);
        open();
        pane->closeConversation();
        QVERIFY(pane->closeDialog());
        pane->closeDialog()->cancelButton()->click();
        // A request that must not happen cannot be waited for, so a late one is given 50 ms to
        // show up.
        QTest::qWait(50);
        QCOMPARE(cloud->count(kPatch), 0);
        QCOMPARE(cloud->count(kMessages), 0);
    }

    void listStates()
    {
        seed(0);
        // The scripted reply is used up by one request: the first load fails and the second gets
        // the store's own, empty answer.
        cloud->script(kMessages, FakeReply::error(500, QStringLiteral("boom"), QStringLiteral("壞了")));
        // Built by hand because open() waits for the first load, and the skeleton is shown only
        // before it.
        ctl = std::make_unique<ConvController>(
            api.get(), serverClock.get(), Conversation::fromJson(store->conversation(kConv)), [] { return true; },
            [](const Conversation &) {});
        window = std::make_unique<QWidget>();
        pane = new ThreadPane(ctl.get(), serverClock.get(), true, &drafts, false, {}, nullptr, window.get());
        QCOMPARE(pane->listState(), ThreadPane::ListState::skeleton);
        await(ctl->retryInitial());
        QCOMPARE(pane->listState(), ThreadPane::ListState::error);
        await(ctl->retryInitial());
        QCOMPARE(pane->listState(), ThreadPane::ListState::empty);
        store->receive(kConv, QStringLiteral("<b>hi</b>"));
        await(ctl->poll(true));
        QCOMPARE(pane->listState(), ThreadPane::ListState::list);
        // Outside text is shown as it is, and selectable over its bubble.
        const int row = pane->model()->rowOf(QStringLiteral("m-1"));
        QVERIFY(row >= 0);
        // The window has not been shown so far; the text overlay is placed over a bubble, so the
        // list first needs a size and a layout.
        window->resize(600, 500);
        pane->resize(600, 500);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(pane->list()->openTextAt(row));
        QCOMPARE(pane->list()->textOverlay()->toPlainText(), QStringLiteral("<b>hi</b>"));
        QVERIFY(pane->list()->textOverlay()->isReadOnly());
        QVERIFY(pane->list()->textOverlay()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The top marker: the start of the conversation.
        const int top = pane->model()->rowCount() - 1;
        QCOMPARE(pane->model()->entry(top).kind, ThreadEntry::Kind::top);
        QVERIFY(!pane->model()->entry(top).topBusy);
    }

    void bubbleWidth()
    {
        seed(1);
        open(300);
        // 0.68 of a list at most 300 wide is 204 or less, so the lower limit of 220 applies. At
        // 2000 the share would be far beyond the upper limit of 520.
        QCOMPARE(pane->bubbleMaxWidth(), 220.0);
        pane->resize(2000, 600);
        window->resize(2000, 600);
        QTRY_COMPARE(pane->bubbleMaxWidth(), 520.0);
        pane->resize(600, 600);
        // Here the share is at most 408, between both limits, so it decides. It is taken from the
        // viewport, not from the pane.
        QTRY_COMPARE(pane->bubbleMaxWidth(), 0.68 * pane->list()->viewport()->width());
    }

    void newMessagesBelow()
    {
        seed(60);
        open(700);
        QTRY_VERIFY(pane->list()->verticalScrollBar()->maximum() > 1000);
        QCOMPARE(pane->offsetFromNewest(), 0);

        // At 120 from the newest end a new message raises no flag, at 200 below it does, so the
        // limit lies between the two.
        pane->scrollToOffset(120);
        store->receive(kConv, QStringLiteral("還在嗎"));
        await(ctl->poll(true));
        QVERIFY(!pane->newBelow());
        QCOMPARE(pane->offsetFromNewest(), 120); // the view stays where it was

        pane->scrollToOffset(200);
        store->receive(kConv, QStringLiteral("哈囉"));
        await(ctl->poll(true));
        QVERIFY(pane->newBelow());
        QVERIFY(pane->newBelowButton()->isVisible());
        QCOMPARE(pane->newBelowButton()->text(), QStringLiteral("有新訊息"));

        pane->newBelowButton()->click();
        // The flag falls at the click, while the 250 ms glide is still under way; that is why the
        // offset is waited for and the flag is not.
        QVERIFY(!pane->newBelow());
        QVERIFY(!pane->newBelowButton()->isVisible());
        QCOMPARE(pane->jumpAnimation()->duration(), 250);
        QCOMPARE(pane->jumpAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
        QTRY_COMPARE(pane->offsetFromNewest(), 0);

        // Scrolling back within 80 clears the flag too.
        pane->scrollToOffset(300);
        store->receive(kConv, QStringLiteral("再一則"));
        await(ctl->poll(true));
        QVERIFY(pane->newBelow());
        pane->scrollToOffset(79);
        QVERIFY(!pane->newBelow());

        // Sending glides to the newest end and leaves nothing below.
        pane->scrollToOffset(400);
        pane->composer()->setPlainText(QStringLiteral("我看看"));
        pane->send();
        QVERIFY(!pane->newBelow());
        QTRY_COMPARE(ctl->pending().size(), 0);
        QTRY_COMPARE(pane->offsetFromNewest(), 0);
        // Checked again once the reply is in, because the device's own message arriving must not
        // count as a new one below.
        QVERIFY(!pane->newBelow());
    }

    void olderPagesNearTheTop()
    {
        seed(120);
        open(700);
        QVERIFY(ctl->hasMore());
        QCOMPARE(cloud->count(kMessages), 0);
        // While older pages remain, the last row shows the busy marker instead of the start of the
        // conversation.
        QCOMPARE(pane->model()->entry(pane->model()->rowCount() - 1).topBusy, true);
        QScrollBar *bar = pane->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1000);
        // The bar counts from the oldest end. At 401 nothing may be requested; 399 crosses the
        // limit and asks for one page.
        bar->setValue(401);
        QCOMPARE(cloud->count(kMessages), 0);
        bar->setValue(399);
        QTRY_COMPARE(cloud->count(kMessages), 1);
        QTRY_VERIFY(!ctl->loadingOlder());
        // One older page brings the total to 100 of the 120 stored, so the rest was not fetched in
        // the same go.
        QCOMPARE(ctl->messages().size(), 100);
    }

    void unsentText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("trailing space kept") << "謝謝 " << true;
        QTest::newRow("blank removed") << "   " << false;
    }

    void unsentText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        seed(1);
        drafts.insert(kConv, QStringLiteral("舊的"));
        // Text of another conversation in the same map, which this pane must neither change nor
        // remove.
        drafts.insert(99, QStringLiteral("別人的"));
        open();
        QCOMPARE(pane->composer()->toPlainText(), QStringLiteral("舊的"));
        // Replaces the old draft. Text is kept exactly as typed, with its trailing space, but
        // blank text has to remove the entry and not leave the old one.
        pane->composer()->setPlainText(typed);
        closePane();
        QCOMPARE(drafts.contains(kConv), kept);
        QCOMPARE(drafts.value(99), QStringLiteral("別人的"));
        if (kept) {
            QCOMPARE(drafts.value(kConv), typed);
            // A second pane on the same controller and map starts with the text the first one
            // left.
            pane = new ThreadPane(ctl.get(), serverClock.get(), true, &drafts, false, {}, nullptr, window.get());
            QCOMPARE(pane->composer()->toPlainText(), typed);
        }
    }

    void sendLine()
    {
        seed(1);
        drafts.insert(kConv, QStringLiteral(" 好的 "));
        open();
        QVERIFY(pane->sendButton()->isEnabled());
        pane->sendButton()->click();
        // Composer, draft and button are reset within the click, before the reply, so the same
        // text cannot be sent twice.
        QVERIFY(pane->composer()->toPlainText().isEmpty());
        QVERIFY(!drafts.contains(kConv));
        QVERIFY(!pane->sendButton()->isEnabled());
        QTRY_COMPARE(cloud->count(QStringLiteral("POST /v1/conversations/12/messages")), 1);
        // The draft was " 好的 ": the surrounding spaces are cut off on sending, though a stored
        // draft keeps them.
        QCOMPARE(cloud->requestsFor(QStringLiteral("POST /v1/conversations/12/messages")).last().json.value()["text"],
                 Json("好的"));
        QTRY_COMPARE(ctl->pending().size(), 0);
        QCOMPARE(pane->model()->entry(0).message.text, QStringLiteral("好的"));
    }

    // Entry heights are laid out once and kept, but never past a change: a narrower list wraps a
    // long message into more lines, and a message that fails to send grows its action row.
    // The customer's avatar beside the incoming messages is drawn once for its size and pixel
    // ratio and then only copied: painting the list again draws none, a change of theme draws it
    // once more in the new colours.
    void avatarIsDrawnOncePerLook()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        seed(12);
        open();
        QTRY_COMPARE(pane->listState(), ThreadPane::ListState::list);
        ContactAvatar *avatar = nullptr;
        // The header has a visible avatar of its own, so being hidden is what singles out the one
        // the list draws from.
        for (ContactAvatar *a : pane->findChildren<ContactAvatar *>())
            if (!a->isVisibleTo(pane))
                avatar = a; // the list's own, drawn into the bubbles' column
        QVERIFY(avatar);
        int drawn = 0;
        EventCounter counter(QEvent::Paint, [&] { ++drawn; });
        avatar->installEventFilter(&counter);

        // The list was painted when it showed: the avatar is drawn already.
        for (int frame = 0; frame < 3; ++frame)
            pane->list()->viewport()->repaint();
        QCOMPARE(drawn, 0);

        theme.setDark(true, false);
        pane->list()->viewport()->repaint();
        QCOMPARE(drawn, 1); // several avatars shown, one drawing
    }

    // A scroll moves what the list has drawn and paints only the strip it uncovers, not the whole
    // view (nor the pane under it) again.
    void scrollPaintsOnlyWhatItUncovers()
    {
        seed(60);
        open();
        QTRY_COMPARE(pane->listState(), ThreadPane::ListState::list);
        QScrollBar *bar = pane->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        QWidget *viewport = pane->list()->viewport();
        // Starts halfway, so the 40 px step below has room and is not cut short at an end.
        bar->setValue(bar->maximum() / 2);
        // Lets the paints of the jump itself finish before the filter goes in, or they would be
        // counted as well.
        QCoreApplication::processEvents();
        QRegion painted;
        // A local class cannot carry Q_OBJECT, but overriding a virtual such as eventFilter() does
        // not need it.
        struct PaintRegions : QObject {
            QRegion *into;
            explicit PaintRegions(QRegion *r) : into(r) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    *into += static_cast<QPaintEvent *>(event)->region();
                return false;
            }
        } regions(&painted);
        viewport->installEventFilter(&regions);
        bar->setValue(bar->value() + 40);
        QCoreApplication::processEvents();
        viewport->removeEventFilter(&regions);
        // With no paint at all the height check below would pass on an empty region.
        QVERIFY(!painted.isEmpty());
        // The 40 px step uncovers 40 px, and 20 more are allowed. The bounding rectangle spans all
        // pieces, so small paints far apart fail too.
        QVERIFY2(painted.boundingRect().height() <= 60,
                 qPrintable(QStringLiteral("painted %1 of %2 px").arg(painted.boundingRect().height()).arg(viewport->height())));
    }

    void entryHeightsFollowTheirMessage()
    {
        seed(1);
        store->addMessage(kConv, {{"id", 2}, {"direction", "in"}, {"created_at", clock.now().toSecsSinceEpoch() - 60},
                                  {"text", "想請問週六下午兩點還有沒有位子，我們一共四個人，其中一位是小朋友，需要兒童椅嗎？"}});
        open(300);
        // Looks the row up by message id on each call, as rows move when messages arrive. It gives
        // -1 while there is no such row, so the waits below simply go on.
        const auto heightOf = [&](qint64 id) {
            for (int row = 0; row < pane->model()->rowCount(); ++row) {
                const ThreadEntry &e = pane->model()->entry(row);
                if (e.kind == ThreadEntry::Kind::message && e.message.id == id)
                    return pane->list()->visualRect(pane->list()->viewIndex(row)).height();
            }
            return -1;
        };
        QTRY_VERIFY(heightOf(2) > 0); // laid out
        const int narrow = heightOf(2);
        window->resize(1400, 600);
        pane->resize(1400, 600);
        QTRY_VERIFY(heightOf(2) < narrow);
        window->resize(300, 600);
        pane->resize(300, 600);
        // Back at the first width the height has to match exactly, so neither width may leave its
        // height behind for the other.
        QTRY_COMPARE(heightOf(2), narrow);

        // A handler answers each send with the error, while a scripted reply would serve just one.
        cloud->on(QStringLiteral("POST /v1/conversations/12/messages"),
                  [](const RecordedRequest &) { return FakeReply::error(500, QStringLiteral("boom")); });
        pane->composer()->setPlainText(QStringLiteral("好的"));
        pane->send();
        QTRY_COMPARE(ctl->pending().size(), 1);
        // A failed send stays in the pending list under its local id, so the same row can be
        // measured before and after the failure.
        const qint64 local = ctl->pending().first().id;
        QTRY_VERIFY(heightOf(local) > 0);
        const int sending = heightOf(local);
        QTRY_COMPARE(ctl->pending().first().localState, LocalSendState::failed);
        QTRY_VERIFY(heightOf(local) > sending);
    }

    void retryRules()
    {
        seed(0);
        store->addMessage(kConv, {{"id", 1}, {"direction", "out"}, {"text", "x"}, {"send_status", "failed"}});
        open();
        const Message failed = ctl->messages().first();
        // Retrying takes an outgoing message that failed, a working LINE connection and no earlier
        // retry of the same message.
        QVERIFY(pane->canRetry(failed));
        pane->setLineOk(false);
        QVERIFY(!pane->canRetry(failed));
        pane->setLineOk(true);
        pane->retry(failed);
        QTRY_VERIFY(ctl->retried().contains(1));
        // `failed` is a copy that still reads as failed, so it is the controller's record of
        // retried ids that refuses the second try.
        QVERIFY(!pane->canRetry(failed));
        Message incoming = failed;
        incoming.direction = QStringLiteral("in");
        QVERIFY(!pane->canRetry(incoming));
    }
};

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestInboxThreadPane)
#include "tst_inbox_thread_pane.moc"
