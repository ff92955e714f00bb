// The open-slots push dialog against the in-memory booking and broadcast routes over HTTP, with
// the clock at 2025-03-14 10:00 in Taipei.
#include "booking_view_fixture.h"
#include "fake_broadcasts.h"
#include "layout_check.h"
#include "fake_customer_store.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/broadcast/broadcast_line_preview.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toast_host.h"
#include "widgets/booking/open_slots_push_dialog.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Midnight UTC of a calendar date, the form date() is compared in. The schedule, in contrast, is
// built from local time.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// One service as the open-slots route lists it, with free times every half hour from 09:00. With
// 12 times the list ends at 14:30, and the 11th is 14:00. QTime wraps at midnight, so more than 30
// times would start again from 00:00.
Json slotService(qint64 id, int freeTimes)
{
    Json times = Json::array();
    for (int i = 0; i < freeTimes; ++i)
        times.push_back(QTime(9, 0).addSecs(i * 1800).toString(u"HH:mm"_s).toStdString());
    return {{"service_id", id}, {"name", "服務 " + std::to_string(id)}, {"duration_min", 60}, {"price", 800}, {"times", times}};
}

// The message of the toast host found for the widget, or an empty string when there is none.
// Limits are reported in the dialog, but the result of a push is looked up on the window, because
// the dialog is gone by then.
QString toastText(QWidget *w)
{
    ToastHost *host = ToastHost::find(w);
    return host ? host->message() : QString();
}

} // namespace

// Tests start from open(), which returns once the free times and the first recipient count are in,
// then press the dialog's real buttons and compare what the fake routes recorded. The window is
// the dialog's parent, but a dialog that closes deletes itself, so tests that send hold it in a
// QPointer. The fake numbers its first broadcast 1, and checks for that id show that a repeat used
// the same draft.
class TestOpenSlotsPushDialog : public QObject, BookingViewFixture {
    Q_OBJECT

    FakeBroadcasts *broadcasts = nullptr;
    // 2025-03-14 10:00 in Taipei.
    ManualClock taipeiClock{QDateTime(QDate(2025, 3, 14), QTime(2, 0), Qt::UTC)};

    // Opens the dialog without blocking and waits for its first two loads. A timeout marks the
    // test as failed, yet the pointer is still returned and the caller carries on.
    OpenSlotsPushDialog *open(const QDateTime &requested)
    {
        auto *dialog = new OpenSlotsPushDialog(data.get(), requested, &taipeiClock, window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        // The QTRY and QVERIFY macros leave their function with a plain return, which does not
        // compile in one that returns a pointer. The void lambdas take that return instead.
        [&] { QTRY_VERIFY(dialog->loaded().has_value()); }();
        // A failed count ends the wait too, so a test may script an error for it.
        [&] { QTRY_VERIFY(dialog->recipientCount().has_value() || dialog->countError()); }();
        // What the replies built is laid out before anything is clicked, as it is before the
        // user sees it: a click on a button not laid out yet lands nowhere.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // The layout is checked at each opening, under a name made from the test function and data
        // row. Without a data row the last part is empty.
        [&] {
            QVERIFY(checkLayout(dialog, u"push-%1-%2"_s.arg(QLatin1String(QTest::currentTestFunction()),
                                                             QLatin1String(QTest::currentDataTag()))));
        }();
        return dialog;
    }

    int requests(const QString &route) const { return cloud->count(route); }

    // Schedules through the two pickers.
    void schedule(OpenSlotsPushDialog *dialog, const QDate &date, const QTime &time)
    {
        // The pickers come one after the other: the button opens the date picker, choosing a date
        // brings the time picker, and choosing a time sets scheduledAt(). Each is waited for,
        // since it does not have to exist right after the step before.
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(u"osp-schedule"_s), Qt::LeftButton);
        QTRY_VERIFY(dialog->datePicker());
        dialog->datePicker()->choose(date);
        QTRY_VERIFY(dialog->timePicker());
        dialog->timePicker()->choose(time);
        QTRY_VERIFY(dialog->scheduledAt().has_value());
    }

    // Waits for the question to appear as a child of the dialog. It returns null when the wait
    // runs out, so callers check the result before using it.
    BookingChoiceDialog *question(OpenSlotsPushDialog *dialog)
    {
        BookingChoiceDialog *found = nullptr;
        [&] { QTRY_VERIFY((found = dialog->findChild<BookingChoiceDialog *>()) != nullptr); }();
        return found;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        broadcasts = FakeBroadcasts::serve(*cloud);
        FakeCustomerStore::serve(*cloud)->setTags(Json::array({Json{{"tag", "VIP"}, {"count", 3}}}));
        // The audience size behind the 42 in the expected texts. A test that needs another number
        // enters it in counts for that segment.
        broadcasts->defaultCount = 42;
        // The four services sit around the limits: 12 times is above the 10 allowed per service,
        // 10 is exactly at it, and the fourth service is one more than the 3 allowed per push.
        fake->openSlots = Json::array({slotService(5, 12), slotService(6, 10), slotService(7, 2), slotService(8, 2)});
        signInToShop();
        openWindow(900, 700);
    }

    void cleanup()
    {
        endViewFixture();
    }

    void opening_data()
    {
        QTest::addColumn<QDateTime>("requested");
        QTest::addColumn<QDateTime>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("earlier");
        // A past day is replaced by today, 14 March, so the title speaks of today and there is no
        // earlier day to go to.
        QTest::newRow("a day already past") << day(2025, 3, 1) << day(2025, 3, 14) << u"今天還有空位"_s << false;
        // A later day is kept, its title gives the date with the weekday, and the previous-day
        // button works.
        QTest::newRow("a day ahead") << day(2025, 3, 20) << day(2025, 3, 20) << u"3/20（四）還有空位"_s << true;
    }
    void opening()
    {
        QFETCH(QDateTime, requested);
        QFETCH(QDateTime, shown);
        QFETCH(QString, title);
        QFETCH(bool, earlier);
        OpenSlotsPushDialog *dialog = open(requested);
        QCOMPARE(dialog->date(), shown);
        QCOMPARE(dialog->titleField()->text(), title);
        QCOMPARE(dialog->prevDayButton()->isEnabled(), earlier);
        // Opening asks for the free times once, and already for the day shown rather than the one
        // requested.
        QCOMPARE(requests(u"GET /v1/open-slots"_s), 1);
        QCOMPARE(cloud->requestsFor(u"GET /v1/open-slots"_s).first().queryValue(u"date"_s), shown.toString(u"yyyy-MM-dd"_s));
        // The opening count goes at once, for everybody.
        QCOMPARE(requests(u"POST /v1/broadcasts/preview"_s), 1);
        // An empty segment means no restriction, so the count covers everybody.
        QCOMPARE(dumpJson(*cloud->requestsFor(u"POST /v1/broadcasts/preview"_s).first().json), QByteArray(R"({"segment":{}})"));
        QCOMPARE(dialog->countLine()->text(), u"預計推播給 42 位顧客（每位計 1 則 LINE 額度）"_s);
        // Nothing has been picked yet, so there is nothing to send or to sum up.
        QVERIFY(!dialog->mainButton()->isEnabled());
        QVERIFY(!dialog->summaryLine()->isVisibleTo(dialog));
        // The preview shows the placeholder card under the default title.
        QCOMPARE(dialog->preview()->findChild<KitText *>(u"line-preview-slots-title"_s)->text(), title);
        dialog->reject();
    }

    void pickingLimits()
    {
        OpenSlotsPushDialog *dialog = open(day(2025, 3, 20));
        // Service 5 has 12 times, so its button offers the first 10. Service 6 has exactly 10, so
        // its button can offer all of them.
        QCOMPARE(dialog->boxButton(5)->text(), u"選前 10 個"_s);
        QCOMPARE(dialog->boxButton(6)->text(), u"全選"_s);
        QTest::mouseClick(dialog->boxButton(5), Qt::LeftButton);
        QCOMPARE(dialog->picks().at(5).size(), 10);
        QCOMPARE(dialog->picks().at(5).first(), u"09:00"_s);
        QCOMPARE(dialog->boxButton(5)->text(), u"清除"_s);
        QVERIFY(dialog->timeChip(5, u"09:00"_s)->isChecked());

        QTest::mouseClick(dialog->timeChip(5, u"14:00"_s), Qt::LeftButton); // the 11th
        QCOMPARE(toastText(dialog), u"每項服務最多選 10 個時段"_s);
        QCOMPARE(dialog->picks().at(5).size(), 10);
        // The refused chip must not stay checked from the click, or it would show a time that is
        // not among the picks.
        QVERIFY(!dialog->timeChip(5, u"14:00"_s)->isChecked());

        // Services 6 and 7 join 5 and make the 3 allowed, so the click for service 8 is refused.
        QTest::mouseClick(dialog->timeChip(6, u"09:00"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->timeChip(7, u"09:30"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->timeChip(8, u"09:00"_s), Qt::LeftButton);
        QCOMPARE(toastText(dialog), u"一次最多推播 3 項服務"_s);
        // The button that picks a whole service obeys the same limit as the chips. Service 8 does
        // not get an empty entry either, which would count as a fourth service.
        QTest::mouseClick(dialog->boxButton(8), Qt::LeftButton);
        QCOMPARE(dialog->picks().size(), size_t(3));
        QVERIFY(!dialog->picks().count(8));
        // Ten times for service 5 and one each for 6 and 7 make 12.
        QCOMPARE(dialog->summaryLine()->text(), u"已選 3 項服務、12 個時段・約 42 位顧客"_s);
        QVERIFY(dialog->mainButton()->isEnabled());
        QCOMPARE(dialog->preview()->findChildren<QWidget *>(u"line-preview-open-slots"_s).size(), 3);

        // One service in the filter drops the picks of the others once its reply arrives.
        fake->openSlots = Json::array({slotService(6, 10)});
        dialog->setServiceFilter(6);
        // The picks shrink only when the filtered list has arrived, so this has to be waited for.
        QTRY_COMPARE(dialog->picks().size(), size_t(1));
        QCOMPARE(cloud->requestsFor(u"GET /v1/open-slots"_s).last().queryValue(u"service_id"_s), u"6"_s);
        // Another day clears every pick.
        QTest::mouseClick(dialog->nextDayButton(), Qt::LeftButton);
        // Date, picks and title change with the click itself, before the new day's times are
        // loaded. The title follows the day because nobody has edited it.
        QCOMPARE(dialog->date(), day(2025, 3, 21));
        QVERIFY(dialog->picks().empty());
        QCOMPARE(dialog->titleField()->text(), u"3/21（五）還有空位"_s);
        dialog->reject();
    }

    void submitsOneCardPerService()
    {
        // Once sent the dialog answers, closes and is deleted: it is only looked at while it is there.
        QPointer<OpenSlotsPushDialog> dialog = open(day(2025, 3, 20));
        // The spy keeps its own record of the signal, so it can still be read after the dialog has
        // been deleted.
        QSignalSpy answered(dialog.data(), &OpenSlotsPushDialog::answered);
        // Clicked out of order on purpose: the body sent has 09:30 before 14:00, so times go out
        // sorted rather than in the order of picking.
        QTest::mouseClick(dialog->timeChip(5, u"14:00"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->timeChip(5, u"09:30"_s), Qt::LeftButton);
        // With an empty title the card falls back to the default for the day, as the expected body
        // shows.
        dialog->titleField()->clear();
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.first().at(0).toBool(), true);
        QTRY_VERIFY(!dialog);
        QCOMPARE(QString::fromUtf8(dumpJson(*cloud->requestsFor(u"POST /v1/broadcasts"_s).first().json)),
                 uR"({"title":"空檔推播 3/20（四）","segment":{},"messages":[{"type":"open_slots","date":"2025-03-20","service_id":5,"times":["09:30","14:00"],"title":"3/20（四）還有空位"}]})"_s);
        QCOMPARE(broadcasts->sends().size(), 1);
        // An immediate send has an empty body, with neither a scheduled time nor the force flag.
        QCOMPARE(dumpJson(broadcasts->sends().first().body), QByteArray("{}"));
        QCOMPARE(toastText(window.get()), u"開始推播空檔給 42 位顧客"_s);
    }

    void audienceSwitchFollowsWidth()
    {
        // The switch becomes segmented from a width of 440 on; 439 is just below it.
        QVERIFY(openSlotsAudienceSegmented(440));
        QVERIFY(!openSlotsAudienceSegmented(439));
        OpenSlotsPushDialog *dialog = open(day(2025, 3, 20));
        QWidget *audience = dialog->audienceSwitch();
        auto *segments = dialog->findChild<SegmentedControl *>(u"osp-audience-segments"_s);
        QVERIFY(segments);
        // Compared with the width the switch really got, because margins and fonts decide how much
        // of the window is left for it.
        QTRY_COMPARE(segments->isVisibleTo(audience), openSlotsAudienceSegmented(audience->width()));
        if (segments->isVisibleTo(audience)) {
            QCOMPARE(dialog->audienceButton(OpenSlotsAudience::tags), segments->segment(1));
            QTest::mouseClick(dialog->audienceButton(OpenSlotsAudience::tags), Qt::LeftButton);
            QCOMPARE(dialog->audience().audience, OpenSlotsAudience::tags);
            QCOMPARE(segments->currentIndex(), 1);
        }
        // The send mode is one segmented switch.
        QCOMPARE(dialog->sendModeSwitch()->currentIndex(), 0);
    }

    void audienceCount()
    {
        OpenSlotsPushDialog *dialog = open(day(2025, 3, 20));
        // The first count does not wait, whereas later ones go through the 450 ms delay checked
        // below.
        QCOMPARE(dialog->countTimer()->interval(), 0); // the opening count
        // The key is the segment's JSON text, so names, order and spacing have to match what the
        // dialog sends.
        broadcasts->counts[R"({"exclude_tags":["員工"],"last_visit_within_days":60})"] = 0;
        QTest::mouseClick(dialog->audienceButton(OpenSlotsAudience::tags), Qt::LeftButton);
        QTest::mouseClick(dialog->audienceButton(OpenSlotsAudience::recent), Qt::LeftButton);
        // Both values are set in one change. The segment sent later holds no tag selection from
        // the earlier click on the tags button, as only the current audience counts.
        dialog->segChanged([](OpenSlotsAudienceChoice &c) {
            c.recentDays = 60;
            c.excludeTags = {u"員工"_s};
        });
        QVERIFY(dialog->countTimer()->isActive());
        QCOMPARE(dialog->countTimer()->interval(), 450);
        // Three changes were made, yet only the opening request has gone out: they wait together
        // behind the timer.
        QCOMPARE(requests(u"POST /v1/broadcasts/preview"_s), 1);
        await(dialog->countNow()); // what the timer runs when it fires
        // Counting directly also stops the timer, otherwise the same segment would be asked for
        // again when it fired.
        QVERIFY(!dialog->countTimer()->isActive());
        QCOMPARE(requests(u"POST /v1/broadcasts/preview"_s), 2);
        QCOMPARE(dumpJson(*cloud->requestsFor(u"POST /v1/broadcasts/preview"_s).last().json),
                 QByteArray(R"({"segment":{"exclude_tags":["員工"],"last_visit_within_days":60}})"));
        QCOMPARE(dialog->countLine()->text(), u"預計推播給 0 位顧客（每位計 1 則 LINE 額度）"_s);
        // Zero recipients is a valid answer, but it is shown in the error colour because the push
        // would reach nobody.
        QCOMPARE(dialog->countLine()->currentColor(), currentScheme().error);

        cloud->script(u"POST /v1/broadcasts/preview"_s, FakeReply::error(403, u"forbidden"_s, u"no"_s));
        await(dialog->countNow());
        // A refusal for lack of permission gets the dialog's own wording; the service's "no" does
        // not appear.
        QCOMPARE(dialog->countLine()->text(), u"無法計算人數：你的帳號沒有這個權限"_s);
        dialog->reject();
    }

    void refusedBeforeSending()
    {
        OpenSlotsPushDialog *dialog = open(day(2025, 3, 20));
        QTest::mouseClick(dialog->timeChip(5, u"10:00"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->audienceButton(OpenSlotsAudience::tags), Qt::LeftButton);
        // submit() is awaited directly, so the check has finished when the error text is read. The
        // tags audience without a tag is refused.
        await(dialog->submit());
        QCOMPARE(dialog->errorText().value_or(QString()), u"請選擇要推播的標籤"_s);

        QTest::mouseClick(dialog->audienceButton(OpenSlotsAudience::all), Qt::LeftButton);
        // 10:19:30 local: 10:20 is only 30 s ahead.
        taipeiClock.set(taipeiClock.now().addSecs(-30));
        // The clock goes from 02:00:00 back to 01:59:30 UTC, so 30 seconds later is a full minute,
        // the finest step the time picker is given here. That little lead is still refused,
        // although it lies after the clock's time.
        const QDateTime soon = taipeiClock.now().toLocalTime().addSecs(30);
        schedule(dialog, soon.date(), QTime(soon.time().hour(), soon.time().minute()));
        QCOMPARE(dialog->scheduleTimeButton()->text(),
                 openSlotsScheduleLabel(*dialog->scheduledAt()));
        QCOMPARE(dialog->mainButton()->text(), u"排程推播"_s);
        await(dialog->submit());
        QCOMPARE(dialog->errorText().value_or(QString()), u"排程時間需要晚於現在"_s);
        // Both refusals come before anything is created, so no draft is left behind on the
        // service.
        QCOMPARE(requests(u"POST /v1/broadcasts"_s), 0);
        dialog->reject();
    }

    void quotaQuestion_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("仍要傳送") << true;
        QTest::newRow("declined") << false;
    }
    void quotaQuestion()
    {
        QFETCH(bool, confirm);
        // 10 messages left against 42 recipients makes the service refuse the first send, and that
        // brings up the question.
        broadcasts->quotaRemaining = 10;
        QPointer<OpenSlotsPushDialog> dialog = open(day(2025, 3, 20));
        QSignalSpy answered(dialog.data(), &OpenSlotsPushDialog::answered);
        QTest::mouseClick(dialog->timeChip(5, u"10:00"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        BookingChoiceDialog *asked = question(dialog);
        QVERIFY(asked);
        const QString body = u"本月 LINE 訊息額度剩 10 則，這次預計需要 42 則。"_s +
                             u"\n\n額度用完後，剩下的顧客會收不到訊息。草稿已保留在「群發訊息」，也可以縮小對象後再送。"_s;
        bool found = false;
        for (QLabel *label : asked->findChildren<QLabel *>())
            found = found || label->text() == body;
        QVERIFY(found);
        // While the question is open the dialog is not sending, so it can be used again after a
        // refusal.
        QVERIFY(!dialog->sending());
        if (confirm) {
            asked->confirm();
            QTRY_COMPARE(answered.size(), 1);
            QCOMPARE(answered.first().at(0).toBool(), true);
            QTRY_VERIFY(!dialog);
            QCOMPARE(broadcasts->stored().size(), size_t(1));
            // The first send was refused for the quota and the second repeats it for broadcast 1
            // with the force flag. A single stored broadcast shows that confirming does not create
            // another.
            QCOMPARE(broadcasts->sends().size(), 2);
            QCOMPARE(broadcasts->sends().last().id, qint64(1));
            QCOMPARE(dumpJson(broadcasts->sends().last().body), QByteArray(R"({"force":true})"));
            return;
        }
        asked->reject();
        // A closed question may be hidden first and deleted later, so either state counts as gone.
        QTRY_VERIFY(!dialog->findChild<BookingChoiceDialog *>() || dialog->findChild<BookingChoiceDialog *>()->isHidden());
        QCoreApplication::processEvents();
        QVERIFY(!dialog->errorText());
        // Declining is neither an error nor an answer: the dialog stays open and its caller keeps
        // waiting.
        QVERIFY(!dialog->isAnswered());
        QVERIFY(answered.isEmpty());
        // Declined, the draft is kept: the next press sends it again and meets the question
        // again, never a second broadcast.
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(broadcasts->sends().size(), 2);
        QVERIFY(question(dialog));
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(broadcasts->sends().last().id, qint64(1));
        dialog->reject();
    }

    void scheduledSendAndRefusal()
    {
        QPointer<OpenSlotsPushDialog> dialog = open(day(2025, 3, 20));
        QSignalSpy answered(dialog.data(), &OpenSlotsPushDialog::answered);
        QTest::mouseClick(dialog->timeChip(5, u"10:00"_s), Qt::LeftButton);
        // Only the send is refused. The draft has been created by then, which is why the message
        // says it was kept.
        cloud->script(u"POST /v1/broadcasts/1/send"_s, FakeReply::error(403, u"forbidden"_s, u"not yours"_s));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorText().value_or(QString()), u"傳送失敗：你的帳號沒有這個權限（草稿已保留在「群發訊息」）"_s);
        QVERIFY(!dialog->sending());
        QVERIFY(dialog->mainButton()->isEnabled());

        const QDate date(2025, 3, 20);
        // The second press schedules the same draft instead of sending it at once, so broadcast 1
        // is still the only one stored.
        schedule(dialog, date, QTime(10, 0));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.first().at(0).toBool(), true);
        QTRY_VERIFY(!dialog);
        // The expected moment is built in the machine's local zone, as the dialog does it, so the
        // seconds agree in whatever zone the test runs.
        const QDateTime local(date, QTime(10, 0), Qt::LocalTime);
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(broadcasts->sends().last().id, qint64(1));
        QCOMPARE(broadcasts->sends().last().scheduledAt, std::optional<qint64>(local.toSecsSinceEpoch()));
        QCOMPARE(toastText(window.get()), u"已排程 3/20 10:00 推播空檔給 42 位顧客"_s);
    }

    // A send fails on the way: the next press sends the broadcast already created (brought up to
    // date first when the note changed), never a second one.
    void sendFailingOnTheWay_data()
    {
        QTest::addColumn<bool>("queued"); // the service queued the send before its answer was lost
        QTest::addColumn<bool>("edited"); // the note changes before the second press
        QTest::addColumn<QString>("error"); // after the second press; empty when it was sent
        QTest::newRow("queued, pressed again") << true << false << QString();
        QTest::newRow("not queued, edited") << false << true << QString();
        QTest::newRow("queued, edited")
            << true << true << u"傳送失敗：這則群發已經送出，不能再修改（草稿已保留在「群發訊息」）"_s;
    }

    void sendFailingOnTheWay()
    {
        QFETCH(bool, queued);
        QFETCH(bool, edited);
        QFETCH(QString, error);
        QPointer<OpenSlotsPushDialog> dialog = open(day(2025, 3, 20));
        QSignalSpy answered(dialog.data(), &OpenSlotsPushDialog::answered);
        QTest::mouseClick(dialog->timeChip(5, u"10:00"_s), Qt::LeftButton);
        // Two ways to fail: with the answer lost the service has queued the send but the dialog
        // sees a 504, while the raw 503 page stands in for the service's answer and nothing is
        // queued. The dialog cannot tell from the error which of them happened.
        cloud->script(u"POST /v1/broadcasts/1/send"_s,
                      queued ? FakeReply::answerLost() : FakeReply::raw("<html>down</html>", 503));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return dialog->errorText().has_value(); }));
        QCOMPARE(*dialog->errorText(), u"傳送失敗：雲端客服暫時無法使用（%1）（草稿已保留在「群發訊息」）"_s.arg(queued ? 504 : 503));

        // The note is part of the broadcast's content, so the stored draft has to be updated
        // before it is sent again.
        if (edited)
            dialog->noteField()->setPlainText(u"午後九折"_s);
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        if (error.isEmpty()) {
            QVERIFY(waitUntil([&] { return answered.size() == 1; }));
            QVERIFY(answered.first().at(0).toBool());
        } else {
            // If the push went through after all, the dialog would be deleted, so the QPointer is
            // tested before sending() is called.
            QVERIFY(waitUntil([&] { return !dialog || !dialog->sending(); }));
            QVERIFY2(dialog, "sent a second broadcast");
            // A broadcast already queued cannot be changed. The edit is refused and reported,
            // rather than put into a second broadcast that customers would get on top of the
            // first.
            QCOMPARE(dialog->errorText().value_or(QString()), error);
            dialog->reject();
        }
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        // Repeats are allowed, but each of them has to name the first broadcast.
        for (const FakeBroadcasts::Sent &sent : broadcasts->sends())
            QCOMPARE(sent.id, qint64(1));
        // Checked only where the update could succeed. The note goes out as the first message, in
        // front of the cards.
        if (edited && !queued)
            QCOMPARE(broadcasts->stored().at(1).body["messages"][0]["text"], "午後九折");
    }

    // The answer of the first send is lost after the service queued it; the repeat is refused
    // as already queued. The dialog reads the broadcast back and reports the push as sent: one
    // broadcast, queued once, whatever the operator presses.
    void lostAnswerThenRefusedRepeat()
    {
        QPointer<OpenSlotsPushDialog> dialog = open(day(2025, 3, 20));
        QSignalSpy answered(dialog.data(), &OpenSlotsPushDialog::answered);
        QTest::mouseClick(dialog->timeChip(5, u"10:00"_s), Qt::LeftButton);
        cloud->script(u"POST /v1/broadcasts/1/send"_s, FakeReply::answerLost());
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return dialog->errorText().has_value(); }));
        // Presses two and three, as far as the dialog still exists. It may close during the wait,
        // so the loop condition and the wait both test the pointer first.
        for (int press = 2; press <= 3 && dialog; ++press) {
            QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return !dialog || !dialog->sending(); }));
        }
        QVERIFY(waitUntil([&] { return answered.size() == 1; }));
        QVERIFY(answered.first().at(0).toBool());
        QCOMPARE(toastText(window.get()), u"開始推播空檔給 42 位顧客"_s);
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        // The fake also records sends it refused, so the number of sends would be too high; only
        // the queued ones would reach customers.
        int queued = 0;
        for (const FakeBroadcasts::Sent &sent : broadcasts->sends())
            queued += sent.queued ? 1 : 0;
        QCOMPARE(queued, 1);
    }

    void noFreeTimeAndLoadFailure()
    {
        // A service without free times leaves nothing to pick, and a hint takes the place of the
        // list.
        fake->openSlots = Json::array({slotService(5, 0)});
        OpenSlotsPushDialog *dialog = open(day(2025, 3, 20));
        QVERIFY(dialog->slotsArea()->findChild<BookingHint *>());
        // Scripted before the click, because going to another day is what starts the load that has
        // to fail.
        cloud->script(u"GET /v1/open-slots"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        QTest::mouseClick(dialog->prevDayButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog->loadError() != nullptr);
        auto *retry = dialog->slotsArea()->findChild<QPushButton *>(u"osp-retry"_s);
        QVERIFY(retry);
        // Changed before the retry, so the button for service 5 can appear only if the retry
        // really loaded the list again.
        fake->openSlots = Json::array({slotService(5, 3)});
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(dialog->boxButton(5));
        dialog->reject();
    }

    void titleLimitsAndDefault()
    {
        OpenSlotsPushDialog *dialog = open(day(2025, 3, 20));
        QLineEdit *title = dialog->titleField();
        QVERIFY(!dialog->defaultTitleButton()->isVisibleTo(dialog));
        // With everything selected, the first character typed replaces the default title, so the
        // 40 characters counted below are all typed ones.
        title->selectAll();
        // Sent as key events because QLineEdit treats typing as an edit by the user, which
        // setText() is not. Of the 45 characters 40 are kept.
        for (int i = 0; i < 45; ++i)
            QTest::sendKeyEvent(QTest::Click, title, Qt::Key_unknown, u"字"_s, Qt::NoModifier);
        // Counted in code points through toUcs4(), because size() counts UTF-16 units and would
        // count a character outside the basic plane twice.
        QCOMPARE(title->text().toUcs4().size(), 40);
        QVERIFY(dialog->titleEdited());
        QVERIFY(dialog->defaultTitleButton()->isVisibleTo(dialog));
        QTest::mouseClick(dialog->nextDayButton(), Qt::LeftButton);
        QCOMPARE(title->text(), QString(u"字"_s).repeated(40)); // an edited title stays
        QTest::mouseClick(dialog->defaultTitleButton(), Qt::LeftButton);
        // The default is worked out for the day now shown, 21 March, not for the day on which the
        // editing began.
        QCOMPARE(title->text(), u"3/21（五）還有空位"_s);
        QCOMPARE(dialog->noteField()->limit().unit(), TextLimit::Unit::codePoints);
        dialog->reject();
    }

    void cancelAnswersFalse()
    {
        // The result is kept and awaited only at the end. Awaiting it here would never get as far
        // as pressing cancel, since the dialog answers only when it is closed.
        auto shown = showOpenSlotsPushDialog(window.get(), data.get(), day(2025, 3, 20));
        OpenSlotsPushDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<OpenSlotsPushDialog *>()) != nullptr);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(await(std::move(shown)), false);
    }
};

// Runs the private slots as tests in a QApplication, which the widgets need.
QTEST_MAIN(TestOpenSlotsPushDialog)
#include "tst_open_slots_push_dialog.moc"
