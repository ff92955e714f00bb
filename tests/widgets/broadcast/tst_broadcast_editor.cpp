// The broadcast editor as the shop meets it, over the shop's broadcasts on 127.0.0.1: saving,
// the test send, scheduling and sending with the quota question, following a broadcast that is
// being sent, and the messages card.
#include "fake_broadcasts.h"
#include "fake_cloud_service.h"
#include "models/broadcast/broadcast_api.h"
#include "models/customer/customer_api.h"
#include "test_util.h"
#include "widgets/broadcast/broadcast_editor.h"
#include "widgets/broadcast/broadcast_message_editor.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toast_host.h"
#include "layout_check.h"
#include "widget_probe.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// 33 characters: "U" and 32 lowercase hex digits. testSend pads it with spaces and expects exactly
// this value to arrive.
const QString kUserId = u"U0123456789abcdef0123456789abcdef"_s;

// Typed text as an input method commits it (QTest's key clicks take Latin-1 only).
void commitText(QWidget *field, const QString &text)
{
    // The mouse reason matters for line edits: Qt selects the whole text on Tab focus, and a
    // commit would then replace it. With the mouse reason, repeated commits add up.
    field->setFocus(Qt::MouseFocusReason);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent delivers before it returns, so callers can check the drafts on the next line
    // without waiting.
    QCoreApplication::sendEvent(field, &commit);
}

Json textMessage(const char *text) { return {{"type", "text"}, {"text", text}}; }

} // namespace

// Each test runs between init() and cleanup(): a fake cloud and a signed-in workspace are set up,
// open() puts one editor in a real window, and the test works it with clicks and committed text.
// Results are read in three places: the editor's own state, the toast, and the requests the fake
// cloud recorded. Replies given to cloud->script() are used up one per request, in order, after
// which the fake broadcasts answer again.
class TestBroadcastEditor : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *broadcasts = nullptr;
    // The editor gets bapi and capi as raw pointers, so both have to outlive the window that holds
    // it.
    std::unique_ptr<BroadcastApi> bapi;
    std::unique_ptr<CustomerApi> capi;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt parenting. The QPointer turns null when the window is
    // destroyed.
    QPointer<BroadcastEditorView> view;
    // One entry for each closeRequested, holding its flag for whether the list behind the editor
    // has changed. Comparing the whole list therefore also checks that the editor asked to close
    // exactly once.
    QList<bool> closes;

    // The editor of `broadcast` (none: a new one) in a window `width` × `height`.
    void open(std::optional<Broadcast> broadcast, std::optional<MessageQuota> quota = std::nullopt, int width = 1200,
              int height = 800)
    {
        // Assigning a new window destroys the previous one with its editor, so a test may call
        // open() twice. Pointers to widgets of the earlier editor are dangling afterwards.
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto *column = new QVBoxLayout(window.get());
        // Without margins the editor is as wide as the window, so the widths given to open() are
        // the ones its layout sees.
        column->setContentsMargins(0, 0, 0, 0);
        view = new BroadcastEditorView(ws.get(), bapi.get(), capi.get(), std::move(broadcast), std::move(quota),
                                       window.get());
        connect(view, &BroadcastEditorView::closeRequested, this, [this](bool changed) { closes << changed; });
        column->addWidget(view);
        ToastHost::install(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        // Focus events reach widgets of an active window, and commitText() and the focus checks
        // depend on them.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Reads through the API, so it leaves a GET among the recorded requests. A test that counts
    // reads has to clear them afterwards.
    Broadcast stored(qint64 id) { return await(bapi->get(id)); }

    QString toast() const
    {
        // Looks from the editor while it exists, otherwise from the window. With no host or no
        // toast showing the result is an empty string, so QTRY_COMPARE can keep asking until the
        // text appears.
        ToastHost *host = ToastHost::find(view ? static_cast<QWidget *>(view) : window.get());
        return host && host->isShowing() ? host->message() : QString();
    }

    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        // Buttons may be hidden or disabled while a request runs. Waiting here lets a test click
        // straight after an earlier step without its own wait for the editor to be idle.
        QTRY_VERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void typeFirstMessage(const QString &text)
    {
        // value(0) gives null for an empty list, so a missing editor fails the next check instead
        // of reading out of range.
        BroadcastMessageEditor *editor = view->messagesCard()->editors().value(0);
        QVERIFY(editor);
        commitText(editor->textField(), text);
    }

private Q_SLOTS:
    void init()
    {
        // The cloud has to run before the fake broadcasts are served on it, and the two API
        // objects come last because they are built on the fixture's api pointer.
        QVERIFY(startCloud());
        broadcasts = FakeBroadcasts::serve(*cloud);
        signInTo(shopWorkspace());
        bapi = std::make_unique<BroadcastApi>(api.get());
        capi = std::make_unique<CustomerApi>(api.get());
        closes.clear();
    }
    void cleanup()
    {
        // Reverse order of use: the editor holds raw pointers to both API objects and the
        // workspace, so the window goes first and the workspace last.
        window.reset();
        bapi.reset();
        capi.reset();
        endWorkspace();
    }

    // Filling the fields leaves the page where it is: the field typed in stays under the pointer
    // (nothing above it moves, the column does not scroll), in one column and in two, with the
    // column scrolled to its end.
    void fillingFieldsKeepsThePageStill_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("one column") << 900;
        QTest::newRow("two columns") << 1200;
    }
    void fillingFieldsKeepsThePageStill()
    {
        QFETCH(int, width);
        MessageQuota quota;
        // The figures agree with each other: 500 − 460 = 40 left.
        quota.limit = 500;
        quota.used = 460;
        quota.remaining = 40;
        open(std::nullopt, quota, width, 600);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QList<QScrollArea *> columns = view->findChildren<QScrollArea *>();
        QVERIFY(!columns.isEmpty());
        auto settle = [] {
            // Layout changes travel as posted events, and handling one can post the next, so a
            // single pass might measure a half-finished layout.
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        };
        settle();
        BroadcastMessageEditor *editor = view->messagesCard()->editors().value(0);
        QVERIFY(editor);
        QList<QWidget *> fields = {view->titleField(), editor->textField(), view->testIdField()};
        for (QWidget *field : fields) {
            for (QScrollArea *column : columns) {
                // Scrolls the visible column that holds the field. The positions of the other
                // columns are still recorded and compared below.
                if (column->isVisible() && column->widget()->isAncestorOf(field)) {
                    // The field where the pointer is: in view, the column scrolled as far as it goes.
                    column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
                    // Going to the end may push the field out of view at the top; this brings it
                    // back with a 40 pixel margin above or below.
                    column->ensureWidgetVisible(field, 0, 40);
                }
            }
            settle();
            // Focus comes before the starting position is taken, so any scrolling that focus
            // itself causes is not blamed on the typing.
            field->setFocus(Qt::MouseFocusReason);
            settle();
            // Measured in window coordinates, which shift both when the column scrolls and when
            // something above the field grows.
            const QPoint at = field->mapTo(window.get(), QPoint(0, 0));
            QList<int> scrolls;
            for (QScrollArea *column : columns)
                scrolls << column->verticalScrollBar()->value();
            // The pieces add up in the field, and the last begins with a line break, which gives
            // the message text a second line. Checking after each piece shows which one moved the
            // page.
            for (const QString &text : {u"本"_s, u"月會員日"_s, u"全品項 9 折"_s, u"\n歡迎光臨"_s}) {
                commitText(field, text);
                settle();
                QCOMPARE(field->mapTo(window.get(), QPoint(0, 0)).y(), at.y());
                for (int i = 0; i < columns.size(); ++i)
                    QCOMPARE(columns[i]->verticalScrollBar()->value(), scrolls[i]);
            }
        }
    }

    void newBroadcastSavesOnceThenUpdates()
    {
        open(std::nullopt);
        QCOMPARE(view->drafts().size(), 1);
        QCOMPARE(view->drafts()[0].message.type, u"text"_s);
        QCOMPARE(view->header()->title(), u"新增群發"_s);
        click(view->saveButton());
        // An empty message stops the save before any request, as the count of zero POSTs confirms.
        QTRY_COMPARE(toast(), u"第 1 則：訊息內容不可空白"_s);
        QCOMPARE(cloud->count(u"POST /v1/broadcasts"_s), 0);

        typeFirstMessage(u"{顧客名} 您好"_s);
        // The name placeholder in the text is what makes the broadcast personal.
        QVERIFY(view->personal());
        click(view->saveButton());
        QTRY_COMPARE(toast(), u"已儲存草稿"_s);
        QVERIFY(view->broadcast());
        const qint64 id = view->broadcast()->id;
        QVERIFY(id > 0);
        QCOMPARE(view->header()->title(), u"編輯群發"_s);
        // Nothing was edited since the first save, yet this one still sends a request: a PUT,
        // because the id is now known.
        click(view->saveButton());
        QTRY_COMPARE(cloud->count(u"PUT /v1/broadcasts/"_s + QString::number(id)), 1);
        QCOMPARE(cloud->count(u"POST /v1/broadcasts"_s), 1);

        // A reply without an id keeps the broadcast already known.
        cloud->script(u"PUT /v1/broadcasts/"_s + QString::number(id), FakeReply::ok({{"broadcast", {{"id", 0}}}}));
        click(view->saveButton());
        QTRY_COMPARE(cloud->count(u"PUT /v1/broadcasts/"_s + QString::number(id)), 2);
        // The count rises when the request arrives, before its reply has been handled. Waiting
        // until the editor is idle makes the id check below look at the state after the reply.
        QTRY_VERIFY(!view->busy());
        QCOMPARE(view->broadcast()->id, id);
        click(view->backButton());
        QCOMPARE(closes, QList<bool>{true});
    }

    void createWithoutIdIsAFailedSave()
    {
        open(std::nullopt);
        typeFirstMessage(u"週末限定"_s);
        // The reply reports success but carries id 0, which the editor must treat as a failure: no
        // broadcast is kept and changed() stays false.
        cloud->script(u"POST /v1/broadcasts"_s, FakeReply::ok({{"broadcast", {{"id", 0}, {"title", ""}}}}));
        click(view->saveButton());
        QTRY_VERIFY(toast().startsWith(u"儲存失敗："_s));
        QVERIFY(!view->broadcast());
        QVERIFY(!view->changed());
        // The next save creates again instead of addressing broadcast 0.
        click(view->saveButton());
        QTRY_COMPARE(toast(), u"已儲存草稿"_s);
        QCOMPARE(cloud->count(u"POST /v1/broadcasts"_s), 2);
        QCOMPARE(cloud->count(u"PUT /v1/broadcasts/0"_s), 0);
    }

    void storedSegmentSavesAsTheControlsRead()
    {
        // The stored segment contradicts itself on purpose of the test: a last visit within 30
        // days beside never_visited, and blocked_only beside include_blocked. After an untouched
        // save the first of each pair is gone and the service ids 5, 3 come back as 3, 5.
        const qint64 id = broadcasts->add(
            {{"title", "回娘家"},
             {"segment",
              {{"never_visited", true}, {"last_visit_within_days", 30}, {"birthday_month", "current"},
               {"service_ids", {5, 3}}, {"blocked_only", true}, {"include_blocked", true}}},
             {"messages", {textMessage("好久不見")}}});
        open(stored(id));
        QCOMPARE(view->titleField()->text(), u"回娘家"_s);
        click(view->saveButton());
        QTRY_COMPARE(cloud->count(u"PUT /v1/broadcasts/"_s + QString::number(id)), 1);
        const RecordedRequest put = cloud->requestsFor(u"PUT /v1/broadcasts/"_s + QString::number(id)).value(0);
        // Compared as text, so extra keys and the order of keys count too. A missing body turns
        // into an empty Json and fails the comparison.
        QCOMPARE(QString::fromStdString(put.json.value_or(Json())["segment"].dump()),
                 uR"({"never_visited":true,"birthday_month":"current","service_ids":[3,5],"include_blocked":true})"_s);
    }

    void scheduleChecksThenSendCloses()
    {
        const QDateTime start(QDate(2026, 3, 5), QTime(14, 0, 1), Qt::LocalTime);
        // Set before the editor opens, so the pickers' limits and the check on sending work from
        // the same moment.
        clock.set(start);
        open(std::nullopt, MessageQuota{u"limited"_s, 500, 120, 380, u"2026-03"_s});
        typeFirstMessage(u"三月新品"_s);

        // Scheduled without a time.
        click(view->sendModeSwitch()->segment(1));
        QVERIFY(view->scheduled());
        QCOMPARE(view->scheduleText()->text(), u"尚未選擇時間"_s);
        click(view->sendButton());
        QTRY_COMPARE(toast(), u"請選擇排程時間"_s);

        // A time 59 seconds ahead, picked in the two pickers.
        click(view->pickTimeButton());
        DatePickerDialog *date = openedDialog<DatePickerDialog>();
        QVERIFY(date);
        QCOMPARE(date->calendar()->minimumDate(), QDate(2026, 3, 5));
        // 90 days after 5 March 2026 is 3 June: 26 days to the end of March, 30 in April, 31 in
        // May and 3 more.
        QCOMPARE(date->calendar()->maximumDate(), start.addSecs(90LL * 24 * 3600).date());
        date->choose(QDate(2026, 3, 5));
        TimePickerDialog *time = openedDialog<TimePickerDialog>();
        QVERIFY(time);
        time->choose(QTime(14, 1));
        QTRY_COMPARE(view->scheduleText()->text(), u"2026/3/5（週四）14:01"_s);
        click(view->sendButton());
        // 14:01:00 is still ahead of 14:00:01, but by less than a minute, and is refused. The
        // refusal comes before the draft is saved, hence no POST.
        QTRY_COMPARE(toast(), u"排程時間需要晚於現在"_s);
        QCOMPARE(cloud->count(u"POST /v1/broadcasts"_s), 0);

        // Back to sending at once: the time stays but is not sent.
        click(view->sendModeSwitch()->segment(0));
        QVERIFY(view->scheduledAt());
        // The path names broadcast 1 because sending an unsaved broadcast stores it first, and the
        // fake gives the first one id 1.
        cloud->script(u"POST /v1/broadcasts/1/send"_s,
                      FakeReply::ok({{"broadcast", {{"id", 1}, {"status", "sending"}}},
                                     {"estimate", {{"recipients", 120}, {"messages_needed", 120}, {"quota_remaining", 380}}}}));
        click(view->sendButton());
        auto *confirm = openedDialog<BroadcastQuestionDialog>();
        QVERIFY(confirm);
        QVERIFY(shownButton(confirm, u"立即傳送"_s));
        click(confirm->confirmButton());
        QTRY_COMPARE(closes, QList<bool>{true});
        // The three numbers come from the scripted estimate: 120 recipients, 120 messages and 380
        // left.
        QCOMPARE(toast(), u"開始傳送給 120 人（約 120 則，剩餘額度 380 則）"_s);
        const RecordedRequest sent = cloud->requestsFor(u"POST /v1/broadcasts/1/send"_s).value(0);
        QCOMPARE(QString::fromStdString(sent.json.value_or(Json()).dump()), u"{}"_s);
    }

    // "返回列表" leaves at once with nothing changed; with a test user id typed it asks first, and
    // stays when the answer is no.
    void leavingAsksFirst()
    {
        open(std::nullopt);
        auto *back = view->findChild<QPushButton *>(u"bc-back"_s);
        click(back);
        QTRY_COMPARE(closes, QList<bool>{false});
        closes.clear();

        // A second editor, so the back button has to be looked up again.
        open(std::nullopt);
        back = view->findChild<QPushButton *>(u"bc-back"_s);
        auto *testId = view->findChild<QLineEdit *>(u"bc-test-id"_s);
        QVERIFY(testId);
        testId->setText(u"U0123456789abcdef0123456789abcdef"_s);
        // Both answers are given to the same editor: refusing must leave it open and able to ask
        // again.
        for (const bool leave : {false, true}) {
            click(back);
            QPointer<BroadcastQuestionDialog> ask;
            QTRY_VERIFY((ask = openedDialog<BroadcastQuestionDialog>()) && ask->objectName() == u"bc-discard"_s);
            QVERIFY(shownButton(ask, u"放棄變更"_s));
            click(leave ? ask->confirmButton() : ask->refuseButton());
            // The answer reaches the editor from the event loop once the dialog has gone.
            QTRY_VERIFY(ask.isNull());
            QCoreApplication::processEvents();
            if (!leave)
                QVERIFY(closes.isEmpty());
        }
        // The typed id was discarded and nothing was saved, so the flag is false although the
        // editor had input.
        QTRY_COMPARE(closes, QList<bool>{false});
    }

    void quotaQuestion_data()
    {
        QTest::addColumn<bool>("sendAnyway");
        QTest::addColumn<bool>("refusedAgain");
        QTest::newRow("not now") << false << false;
        QTest::newRow("forced, accepted") << true << false;
        QTest::newRow("forced, refused again") << true << true;
    }
    // The first send is refused for lack of quota, which opens a second dialog. Declining leaves a
    // saved draft; accepting repeats the send with force. A refusal of the forced send ends in a
    // toast, so the question cannot go round in a loop.
    void quotaQuestion()
    {
        QFETCH(bool, sendAnyway);
        QFETCH(bool, refusedAgain);
        broadcasts->quotaRemaining = 0;
        broadcasts->defaultCount = 40;
        open(std::nullopt);
        typeFirstMessage(u"會員日"_s);
        const QString route = u"POST /v1/broadcasts/1/send"_s;
        cloud->script(route, FakeReply::error(400, u"quota_exceeded"_s, u"本月額度不足"_s));
        // Queued behind the first refusal, so it answers the forced send. Without it that send
        // reaches the fake broadcasts and is accepted.
        if (refusedAgain)
            cloud->script(route, FakeReply::error(400, u"quota_exceeded"_s, u"還是不足"_s));
        click(view->sendButton());
        auto *confirm = openedDialog<BroadcastQuestionDialog>();
        QVERIFY(confirm);
        QVERIFY(shownButton(confirm, u"立即傳送"_s));
        click(confirm->confirmButton());
        QPointer<BroadcastQuestionDialog> quota;
        // Told apart by name: the confirmation is gone, and the next dialog may take its address.
        QTRY_VERIFY((quota = openedDialog<BroadcastQuestionDialog>()) && quota->objectName() == u"bc-quota"_s);
        QVERIFY(shownButton(quota, u"先不要"_s));
        QVERIFY(shownButton(quota, u"仍要傳送"_s));
        if (!sendAnyway) {
            click(quota->refuseButton());
            QTRY_VERIFY(quota.isNull() || !quota->isVisible());
            QVERIFY(!view->busy());
            QVERIFY(closes.isEmpty());
            // The draft was stored before the send was tried, so it remains after the refusal.
            QVERIFY(view->broadcast());
            QCOMPARE(view->broadcast()->status, u"draft"_s);
            QCOMPARE(cloud->count(route), 1);
            return;
        }
        click(quota->confirmButton());
        if (!refusedAgain) {
            QTRY_COMPARE(closes, QList<bool>{true});
        } else {
            QTRY_COMPARE(toast(), u"傳送失敗：還是不足"_s);
            // No second question.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<BroadcastQuestionDialog *>(w);
                // An answered dialog may still be a top-level widget while it waits to be deleted;
                // one that is visible and unanswered fails the test.
                QVERIFY(!d || !d->isVisible() || d->isAnswered());
            }
            QVERIFY(closes.isEmpty());
        }
        const auto sends = cloud->requestsFor(route);
        QCOMPARE(sends.size(), 2);
        QCOMPARE(QString::fromStdString(sends[0].json.value_or(Json()).dump()), u"{}"_s);
        QCOMPARE(QString::fromStdString(sends[1].json.value_or(Json()).dump()), uR"({"force":true})"_s);
    }

    void testSend()
    {
        open(std::nullopt);
        typeFirstMessage(u"測試一下"_s);
        // The right length, but the hex digits are upper case, and that alone gets it refused
        // before anything is saved.
        view->testIdField()->setText(u"U0123456789ABCDEF0123456789ABCDEF"_s);
        click(view->testButton());
        QTRY_COMPARE(toast(), u"請貼上正確的 LINE userId（U 開頭，共 33 碼）"_s);
        QCOMPARE(cloud->count(u"POST /v1/broadcasts"_s), 0);

        view->testIdField()->setText(u"  "_s + kUserId + u" "_s);
        click(view->testButton());
        QTRY_COMPARE(toast(), u"已傳送測試訊息，請到 LINE 查看"_s);
        // A test send needs a stored broadcast, so the draft is created first.
        QCOMPARE(cloud->count(u"POST /v1/broadcasts"_s), 1);
        QCOMPARE(broadcasts->tests().size(), 1);
        QCOMPARE(broadcasts->tests()[0].lineUserId, kUserId);

        cloud->script(u"POST /v1/broadcasts/1/test"_s, FakeReply::error(403, u"forbidden"_s, u"no"_s));
        click(view->testButton());
        // The toast words the 403 itself; the server's message "no" does not appear.
        QTRY_COMPARE(toast(), u"測試傳送失敗：你的帳號沒有這個權限"_s);
    }

    void sendingBroadcastIsFollowed()
    {
        broadcasts->deliveredPerRead = 0; // a quarter per read
        // With 8 recipients a quarter is 2 per read, so a handful of reads finishes the broadcast,
        // well within the ten rounds allowed below.
        const qint64 id = broadcasts->add({{"title", "開幕"}, {"status", "sending"}, {"recipients", 8},
                                           {"messages", {textMessage("開幕囉")}}});
        const Broadcast b = stored(id);
        // stored() has just made a GET of its own. Clearing it makes the count of 1 below the
        // editor's first read.
        cloud->clearRequests();
        open(b);
        QVERIFY(view->readOnly());
        QVERIFY(!view->sendCard()->isVisible());
        QVERIFY(view->statusCard()->isVisible());
        QVERIFY(!view->saveButton()->isVisible());
        // Re-read at once.
        QTRY_COMPARE(cloud->count(u"GET /v1/broadcasts/"_s + QString::number(id)), 1);
        QTRY_VERIFY(view->pollTimer()->isActive());
        QCOMPARE(view->pollTimer()->interval(), 5000);
        QVERIFY(!view->changed());
        // The messages take no input.
        BroadcastMessageEditor *editor = view->messagesCard()->editors().value(0);
        QVERIFY(editor->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(editor->textField()->focusPolicy(), Qt::NoFocus);
        QVERIFY(!view->messagesCard()->addButton()->isVisible());

        // Each tick reads again until the status is "sent".
        for (int i = 0; i < 10 && view->broadcast()->status == u"sending"; ++i) {
            // Stopping the timer keeps it from starting a read beside pollNow(), and the test need
            // not sit out the 5 seconds.
            view->pollTimer()->stop();
            await(view->pollNow());
        }
        QCOMPARE(view->broadcast()->status, u"sent"_s);
        QVERIFY(!view->pollTimer()->isActive());
        QCOMPARE(view->metricValue(0)->text(), u"8"_s);
        click(view->backButton());
        // Nobody edited anything, but the status went from sending to sent while the editor was
        // open, so the flag is true.
        QCOMPARE(closes, QList<bool>{true});
    }

    void backBeforeAPollIsUnchanged()
    {
        const qint64 id = broadcasts->add({{"status", "sending"}, {"recipients", 4}, {"messages", {textMessage("嗨")}}});
        open(stored(id));
        // An active timer means the opening read is over and the next has not come due. The status
        // is still the one the editor opened with, so closing reports false.
        QTRY_VERIFY(view->pollTimer()->isActive());
        click(view->backButton());
        QCOMPARE(closes, QList<bool>{false});
    }

    void messagesCard()
    {
        open(std::nullopt);
        BroadcastMessagesCard *card = view->messagesCard();
        typeFirstMessage(u"第一則"_s);
        // A lone message can be neither removed nor moved up.
        QVERIFY(!card->editors()[0]->removeButton()->isVisible());
        QVERIFY(!card->editors()[0]->moveUpButton()->isVisible());

        // Add a card through the menu.
        click(card->addButton());
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList{u"文字訊息"_s, u"卡片（圖片＋按鈕）"_s}));
        menuItem(menu, u"卡片（圖片＋按鈕）"_s)->trigger();
        // trigger() runs the action without a click on the menu, so the popup has to be closed by
        // hand.
        menu->close();
        QCOMPARE(view->drafts().size(), 2);
        BroadcastMessageEditor *second = card->editors()[1];
        QCOMPARE(second->typeSwitch()->currentIndex(), 1);
        // A card with nothing filled in reports no problem yet; the first text typed into it
        // starts the checks.
        QVERIFY(!second->problem());
        // Only a button label: the model's problem and a red outline.
        commitText(second->buttonLabelField(), u"看看"_s);
        QCOMPARE(second->problem(), std::optional<QString>(u"卡片需要標題或內文"_s));
        QTRY_VERIFY(second->problemLine()->isVisible());
        commitText(second->titleField(), u"新品"_s);
        QCOMPARE(second->problem(), std::optional<QString>(u"有按鈕文字時需要填按鈕連結"_s));
        commitText(second->buttonUrlField(), u"https://shop.example/new"_s);
        QVERIFY(!second->problem());

        // Card → text → card keeps the card's fields.
        click(second->typeSwitch()->segment(0));
        QCOMPARE(view->drafts()[1].message.type, u"text"_s);
        QVERIFY(!second->titleField()->isVisible());
        click(second->typeSwitch()->segment(1));
        QCOMPARE(view->drafts()[1].message.title, u"新品"_s);
        QCOMPARE(second->titleField()->text(), u"新品"_s);
        QCOMPARE(second->buttonLabelField()->text(), u"看看"_s);

        // Move the second up: both go with their editors.
        click(second->moveUpButton());
        // The same editor object is now first: moving reorders the editors rather than rebuilding
        // them, and the badge is renumbered to match.
        QCOMPARE(card->editors()[0], second);
        QCOMPARE(view->drafts()[0].message.type, u"card"_s);
        QCOMPARE(view->drafts()[1].message.text, u"第一則"_s);
        QCOMPARE(second->badge()->text(), u"1"_s);

        // Three drafts: no "新增一則"; removing one brings it back.
        click(card->addButton());
        QVERIFY((menu = shownMenu()));
        menuItem(menu, u"文字訊息"_s)->trigger();
        menu->close();
        QCOMPARE(view->drafts().size(), 3);
        QVERIFY(!card->addButton()->isVisible());
        click(card->editors()[2]->removeButton());
        QCOMPARE(view->drafts().size(), 2);
        QVERIFY(card->addButton()->isVisible());
    }

    void insertName()
    {
        open(std::nullopt);
        BroadcastMessageEditor *editor = view->messagesCard()->editors()[0];
        LimitedTextEdit *field = editor->textField();
        // setPlainText leaves the text cursor at the start. Inserting there would put the name
        // before the greeting, so the check below tells appending from inserting.
        field->setPlainText(u"您好"_s);
        // Never focused: appended.
        click(editor->nameChip());
        QCOMPARE(field->toPlainText(), u"您好{顧客名}"_s);
        // 2 characters of greeting and 5 of placeholder, braces included, make 7.
        QCOMPARE(field->textCursor().position(), 7);
        QCOMPARE(view->drafts()[0].message.text, u"您好{顧客名}"_s);
        QVERIFY(view->personal());
        // A selection is replaced; the cursor stands after "}".
        field->setFocus();
        QTextCursor c = field->textCursor();
        c.setPosition(0);
        // Selects positions 0 to 2, the greeting alone. The second placeholder stays, and the
        // cursor ends at 5, between the two.
        c.setPosition(2, QTextCursor::KeepAnchor);
        field->setTextCursor(c);
        click(editor->nameChip());
        QCOMPARE(field->toPlainText(), u"{顧客名}{顧客名}"_s);
        QCOMPARE(field->textCursor().position(), 5);
    }

    void layoutFollowsWidth()
    {
        open(std::nullopt, std::nullopt, 1200, 800);
        QVERIFY(view->twoColumns());
        QCOMPARE(view->rightColumnWidth(), 400);
        QVERIFY(!view->header()->subtitle().isEmpty());
        QVERIFY(checkLayout(window.get(), u"editor-1200"_s));
        window->resize(1000, 700);
        // A resize takes effect through events, hence the waits. At 1000 there are still two
        // columns, but the right one narrows from 400 to 360 and the subtitle goes; at 800 one
        // column is left.
        QTRY_VERIFY(view->twoColumns() && view->rightColumnWidth() == 360);
        QTRY_VERIFY(view->header()->subtitle().isEmpty());
        window->resize(800, 800);
        QTRY_VERIFY(!view->twoColumns());
        QCOMPARE(view->sidePadding(), 24);
        QVERIFY(checkLayout(window.get(), u"editor-800"_s));
    }
};

// Creates the QApplication the widgets need and runs each private slot as a test, with init() and
// cleanup() around every data row.
QTEST_MAIN(TestBroadcastEditor)
#include "tst_broadcast_editor.moc"
