// The waitlist tab in a window against the in-memory booking back end over HTTP: the version
// gate, the filters and what they request, the blocks per date with today, the permission for
// the actions, the manual notice and the cancellation, all driven by clicks; the row model under
// QAbstractItemModelTester.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "test_util.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/schedule/booking_waitlist_tab.h"
#include "widgets/common/toast_host.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Friday 2026-06-19, 10:00 Taipei.
const QDateTime kNow(QDate(2026, 6, 19), QTime(2, 0), Qt::UTC);

// Entries differ in date, status and the two names; service, add-on, customer id and registration
// time are the same throughout. Tests may therefore compare one fixed combination text and one
// fixed registration time.
Json entry(const char *date, const char *status, const char *customer = "王小明", const char *line = "小明")
{
    return Json{{"service_id", 3}, {"service_name", "剪髮"}, {"variant_name", "長髮"}, {"addon_names", {"洗髮"}},
                {"resource_name", ""},  {"date", date},               {"status", status},
                {"customer_id", 7},     {"customer_name", customer}, {"display_name", line},
                {"created_at", 1781748300}};
}

} // namespace

// Each test puts its entries into the fake back end first and then calls openTab, because the tab
// requests its list on opening. Clicks go through the real view and delegate, and the results are
// read from the model's roles and from the requests the cloud recorded. The tester is a member so
// that it keeps watching the model after openTab returns.
class TestBookingWaitlistTab : public QObject, BookingViewFixture {
    Q_OBJECT

    std::unique_ptr<QAbstractItemModelTester> tester;

    BookingWaitlistTab *openTab(const Json &workspace)
    {
        signInLoaded(workspace);
        // Signing in and loading make requests of their own. Clearing them before the tab exists
        // lets the tests count from zero what the tab sends.
        cloud->clearRequests();
        auto *tab = fillWindow(new BookingWaitlistTab(data.get(), openWindow(1100, 800), &clock));
        // In QtTest mode a broken model rule is reported as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(tab->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        return tab;
    }

    // Flattens the model to one string per row, so that a single comparison covers order, grouping
    // and content. A heading becomes "6/22（一） 1 筆", an entry "1 陳大文 等待中 buttons": position, name,
    // status, actions.
    QStringList shownRows(BookingWaitlistTab *tab)
    {
        QStringList out;
        WaitlistModel *m = tab->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex i = m->index(row);
            if (i.data(WaitlistModel::KindRole).toString() == u"heading"_s)
                out << i.data(WaitlistModel::DateLabelRole).toString() + u" "_s
                           + QString::number(i.data(WaitlistModel::CountRole).toInt()) + u" 筆"_s;
            else
                out << u"%1 %2 %3 %4"_s.arg(i.data(WaitlistModel::PositionRole).toInt())
                           .arg(i.data(Qt::DisplayRole).toString(), i.data(WaitlistModel::StatusLabelRole).toString(),
                                i.data(WaitlistModel::ActionsRole).toString());
        }
        return out;
    }

    // The buttons are painted by the delegate and are not widgets, so the click goes to the
    // viewport at the centre of the rectangle the delegate computes. A failing check in here
    // returns from this helper alone; the calling test carries on with the failure recorded.
    void clickIn(BookingWaitlistTab *tab, qint64 id, bool notify)
    {
        const int row = tab->model()->rowOf(id);
        QVERIFY(row >= 0);
        // The view lays its rows out an event after the model changes: a busy machine can be late.
        const QModelIndex index = tab->model()->index(row);
        QTRY_VERIFY(tab->view()->visualRect(index).width() == tab->view()->viewport()->width());
        // A scroll bar that comes with the rows narrows the viewport a turn later: the rows settle first.
        QCoreApplication::processEvents();
        QTRY_VERIFY(tab->view()->visualRect(index).width() == tab->view()->viewport()->width());
        // Read after the width has settled: both button rectangles are derived from it, and an
        // earlier one could put the click beside the button.
        const QRect rect = tab->view()->visualRect(index);
        const QPoint at = (notify ? WaitlistDelegate::notifyRect(rect) : WaitlistDelegate::cancelRect(rect)).center();
        QTest::mouseClick(tab->view()->viewport(), Qt::LeftButton, {}, at);
    }

    // Looks the chip up by its "filter" property, because the visible text carries a count that
    // changes with each reply.
    QPushButton *chip(BookingWaitlistTab *tab, const QString &filter)
    {
        for (QPushButton *c : tab->chips())
            if (c->property("filter").toString() == filter)
                return c;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        // The tab is given this clock, so which date is marked 今天 does not depend on the day the
        // test runs.
        clock.set(kNow);
    }

    void cleanup()
    {
        // The window goes first because the tab in it uses the data and the clock, which must
        // outlast it.
        window.reset();
        tester.reset();
        endViewFixture();
    }

    void belowVersion()
    {
        // With an entry waiting, a missing list can be put down to the version and not to an empty
        // waitlist.
        fake->addWaitlist(entry("2026-06-22", "waiting"));
        BookingWaitlistTab *tab = openTab(shopWorkspaceAt(u"0.8.5"_s));
        QCOMPARE(tab->shows(), BookingWaitlistTab::Shows::upgrade);
        QTRY_VERIFY(shownTextsOf(tab->findChild<BookingV9UpgradeView *>()).join(u"\n"_s).contains(u"「候補」需要雲端客服 0.9.0 以上"_s));
        QVERIFY(!tab->refreshButton()->isVisibleTo(window.get()));
        // Neither opening the tab nor an explicit reload may send a request below the required
        // version. The short wait gives a wrongly sent one time to reach the cloud before the
        // count.
        tab->reloadSilently();
        QTest::qWait(50);
        QCOMPARE(cloud->count(u"GET /v1/waitlist"_s), 0);
        QVERIFY(checkLayout(window.get(), u"waitlist-upgrade"_s));
    }

    void filtersAndBlocks()
    {
        // The later date is added first, so the 6/19 block coming out on top shows that the rows
        // do not simply follow insertion order.
        fake->addWaitlist(entry("2026-06-22", "waiting", "陳大文", ""));
        fake->addWaitlist(entry("2026-06-19", "booked", "林小華", "華"));
        fake->addWaitlist(entry("2026-06-19", "notified"));
        fake->addWaitlist(entry("2026-06-19", "waiting", "張三", "張三"));
        BookingWaitlistTab *tab = openTab(shopWorkspace());
        QTRY_COMPARE(tab->shows(), BookingWaitlistTab::Shows::list);
        const RecordedRequest first = cloud->requestsFor(u"GET /v1/waitlist"_s).first();
        // Without a status the reply also covers entries that the open filter leaves out, which is
        // how the booked chip can count 1 while no booked row is listed.
        QVERIFY(!first.hasQuery(u"status"_s));

        QStringList chips;
        for (QPushButton *c : tab->chips())
            chips << c->text() + (c->isChecked() ? u"*"_s : QString());
        // The star marks the checked chip. 進行中 is waiting plus notified, 2 + 1 = 3; the booked
        // entry is not part of it, and 全部 carries no count.
        QCOMPARE(chips, (QStringList{u"進行中 3*"_s, u"等待中 2"_s, u"已通知 1"_s, u"已預約 1"_s, u"已過期 0"_s,
                                     u"已取消 0"_s, u"全部"_s}));
        // The heading for 6/19 counts 2 although three entries have that date, as the booked one
        // is not listed. Positions start again at 1 under each date. 張三 has the same LINE name as
        // customer name, so it is not repeated in brackets.
        QCOMPARE(shownRows(tab), (QStringList{u"6/19（五） 今天 2 筆"_s, u"1 王小明（小明） 已通知 buttons"_s,
                                              u"2 張三 等待中 buttons"_s, u"6/22（一） 1 筆"_s, u"1 陳大文 等待中 buttons"_s}));
        // Row 0 is the date heading, so the first entry is row 1.
        const QModelIndex wang = tab->model()->index(1);
        QCOMPARE(wang.data(WaitlistModel::ComboRole).toString(), u"剪髮・長髮＋洗髮"_s);
        // The entry's created_at, 1781748300, is 02:05 UTC on 18 June 2026 and reads 10:05 in
        // Taipei.
        QCOMPARE(wang.data(WaitlistModel::DetailRole).toString(), u"不指定人員・登記 2026/06/18 10:05"_s);
        QCOMPARE(wang.data(WaitlistModel::ToneRole).toString(), u"info"_s);
        // What a row may cut short is whole in its tooltip.
        QCOMPARE(WaitlistDelegate::tooltipOf(wang), u"王小明（小明）\n不指定人員・登記 2026/06/18 10:05\n剪髮・長髮＋洗髮"_s);
        // One width below and one above the 1100 the window opened with.
        for (int width : {900, 1600}) {
            window->resize(width, 800);
            QVERIFY(checkLayout(window.get(), u"waitlist-rows-%1"_s.arg(width)));
        }

        // "已通知" requests that status; the other chips then count what it returned.
        QTest::mouseClick(chip(tab, u"notified"_s), Qt::LeftButton);
        // The total is two: the request made on opening and the one for this filter.
        QTRY_COMPARE(cloud->count(u"GET /v1/waitlist"_s), 2);
        QCOMPARE(cloud->requestsFor(u"GET /v1/waitlist"_s).last().queryValue(u"status"_s), u"notified"_s);
        // Down from 3, since the reply now holds the single notified entry and the counts are
        // taken from it.
        QTRY_COMPARE(chip(tab, u"open"_s)->text(), u"進行中 1"_s);
        QVERIFY(chip(tab, u"notified"_s)->isChecked());
        QVERIFY(!chip(tab, u"open"_s)->isChecked());
        QCOMPARE(shownRows(tab), (QStringList{u"6/19（五） 今天 1 筆"_s, u"1 王小明（小明） 已通知 buttons"_s}));

        // "已預約": booked entries say so instead of buttons; "已過期": the empty card.
        QTest::mouseClick(chip(tab, u"booked"_s), Qt::LeftButton);
        QTRY_COMPARE(shownRows(tab), (QStringList{u"6/19（五） 今天 1 筆"_s, u"1 林小華（華） 已預約 booked"_s}));
        QTest::mouseClick(chip(tab, u"expired"_s), Qt::LeftButton);
        // A filter without matches has its own title; an empty open list says 目前沒有人在候補 instead, as
        // the cancelling test checks.
        QTRY_COMPARE(tab->emptyTitle(), u"沒有符合的候補"_s);
        QVERIFY(checkLayout(window.get(), u"waitlist-empty"_s));
    }

    void withoutBookingsAll()
    {
        fake->addWaitlist(entry("2026-06-20", "waiting"));
        BookingWaitlistTab *tab = openTab(shopWorkspace(u"小島咖啡"_s, u"staff"_s));
        QTRY_COMPARE(tab->shows(), BookingWaitlistTab::Shows::list);
        // The staff role still sees the entry, but its actions text is empty, hence the space left
        // at the end of the row.
        QCOMPARE(shownRows(tab), (QStringList{u"6/20（六） 1 筆"_s, u"1 王小明（小明） 等待中 "_s}));
    }

    void notifying_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        // A slot may be a plain string or an object with "time". The empty object gives no time
        // and is skipped, so three slots yield two times in the message.
        QTest::newRow("sent with times") << u"{\"sent\":true,\"slots\":[\"10:00\",{\"time\":\"11:00\"},{}]}"_s
                                         << u"已通知 王小明（小明）：10:00、11:00 有空位"_s;
        QTest::newRow("nothing sent") << u"{\"sent\":false}"_s << u"目前沒有空位，沒有送出通知"_s;
    }

    void notifying()
    {
        QFETCH(QString, reply);
        QFETCH(QString, message);
        const qint64 id = fake->addWaitlist(entry("2026-06-22", "waiting"));
        BookingWaitlistTab *tab = openTab(shopWorkspace());
        QTRY_COMPARE(tab->shows(), BookingWaitlistTab::Shows::list);
        const QString route = u"POST /v1/waitlist/%1/notify"_s.arg(id);
        // The reply is held back until release, which keeps the request pending long enough to
        // observe the busy row and to click it again.
        cloud->script(route, FakeReply::ok(Json::parse(reply.toStdString())).heldUntil(u"notify"_s));
        // Taken before the click, so the reload is recognised as an increase whatever the number
        // of earlier loads.
        const int loads = cloud->count(u"GET /v1/waitlist"_s);
        clickIn(tab, id, true);
        QTRY_VERIFY(tab->busyIds().contains(id));
        QVERIFY(tab->model()->index(tab->model()->rowOf(id)).data(WaitlistModel::BusyRole).toBool());
        clickIn(tab, id, true); // busy: no second request
        QTRY_COMPARE(cloud->count(route), 1);
        cloud->release(u"notify"_s);
        ToastHost *toasts = snack();
        QCOMPARE(toasts->message(), message);
        QVERIFY(!toasts->isError());
        QTRY_VERIFY(cloud->count(u"GET /v1/waitlist"_s) > loads); // reloaded silently
        QTRY_VERIFY(!tab->busyIds().contains(id));
        // Counted again once the row is free, to catch a second notice that was sent late.
        QCOMPARE(cloud->count(route), 1);
    }

    void cancelling()
    {
        const qint64 id = fake->addWaitlist(entry("2026-06-19", "waiting"));
        BookingWaitlistTab *tab = openTab(shopWorkspace());
        QTRY_COMPARE(tab->shows(), BookingWaitlistTab::Shows::list);
        clickIn(tab, id, false);
        BookingChoiceDialog *ask = nullptr;
        // The inner parentheses mark the assignment as intended; the macro repeats it until the
        // dialog is open, and ask then points to it.
        QTRY_VERIFY((ask = openChoiceDialog()));
        QVERIFY(shownTextsOf(ask).contains(u"取消這筆候補？"_s));
        QVERIFY(shownTextsOf(ask).contains(
            u"王小明（小明）・6/19（五） 今天・剪髮・長髮＋洗髮\n取消後有空位時不會再通知這位顧客（不會另外通知顧客已取消）。"_s));
        QVERIFY(checkLayout(ask, u"waitlist-cancel-ask"_s));
        QTest::mouseClick(buttonLabelledInWindow(ask, u"取消候補"_s), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已取消 王小明（小明） 的候補"_s);
        QCOMPARE(cloud->count(u"DELETE /v1/waitlist/%1"_s.arg(id)), 1);
        // The cancelled entry was the sole one, so the title for an empty open list shows that the
        // tab has followed the cancellation.
        QTRY_COMPARE(tab->emptyTitle(), u"目前沒有人在候補"_s);
    }

    void failures()
    {
        fake->addWaitlist(entry("2026-06-22", "waiting"));
        // Scripted before the tab opens, because opening sends the first request. The error
        // answers that one request; the retry below gets the stored entry.
        cloud->script(u"GET /v1/waitlist"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        BookingWaitlistTab *tab = openTab(shopWorkspace());
        QTRY_COMPARE(tab->shows(), BookingWaitlistTab::Shows::error);
        QVERIFY(checkLayout(window.get(), u"waitlist-error"_s));
        QTest::mouseClick(buttonLabelledInWindow(tab, u"重試"_s), Qt::LeftButton);
        QTRY_COMPARE(tab->shows(), BookingWaitlistTab::Shows::list);

        // A failed reload keeps the list under the stale banner.
        cloud->script(u"GET /v1/waitlist"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        QTest::mouseClick(tab->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(tab->findChild<BookingStaleBanner *>());
        // The two rows are the date heading and its one entry, both still there after the failed
        // reload.
        QCOMPARE(tab->model()->rowCount(), 2);
        QVERIFY(checkLayout(window.get(), u"waitlist-stale"_s));
    }

    void pulseReloadsWhileShown()
    {
        fake->addWaitlist(entry("2026-06-22", "waiting"));
        BookingWaitlistTab *tab = openTab(shopWorkspace());
        QTRY_COMPARE(tab->shows(), BookingWaitlistTab::Shows::list);
        const QString route = u"GET /v1/waitlist"_s;
        QCOMPARE(cloud->count(route), 1);
        tab->setShown(false);
        // While the tab is hidden a change just marks it stale; the request waits until it is
        // shown again.
        data->markChanged();
        QVERIFY(tab->isStale());
        fake->addWaitlist(entry("2026-06-23", "waiting", "陳大文", ""));
        tab->setShown(true);
        // Two dates with a heading and one entry each make four rows.
        QTRY_COMPARE(tab->model()->rowCount(), 4);
        // One load on opening and one on being shown again: the change made while hidden cost no
        // request of its own.
        QCOMPARE(cloud->count(route), 2);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TestBookingWaitlistTab)
#include "tst_booking_waitlist_tab.moc"
