// The calendar section against the in-memory booking back end over HTTP: what a load asks for,
// failures, overtaken loads, the columns handed to the grid and the toolbar's state.
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_booking_service.h"
#include "layout_check.h"
#include "screenshot_check.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_agenda.h"
#include "widgets/booking/booking_calendar_tab.h"
#include "widgets/booking/booking_calendar_toolbar.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_todo_bar.h"
#include "workspace_json.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Friday 2025-03-14, 10:00 Taipei.
const QDateTime kNow(QDate(2025, 3, 14), QTime(2, 0), Qt::UTC);

// Reads the wall-clock time as if it were UTC and takes off Taipei's 8 hours. 12 March 10:00
// becomes 02:00 UTC of the same day. The back end's records take seconds, unlike the QDateTime
// values the tab works with.
qint64 taipeiSecs(const QDate &day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch() - 8 * 3600;
}

// The reason dialog that is open now, if any.
BookingReasonDialog *openReasonDialog()
{
    // The dialog may be a window of its own or a child of one, so both are tried. An answered
    // dialog can still exist for a while; skipping it keeps a second rejection from picking up the
    // first one's dialog. With none open the result is null, which lets QTRY_VERIFY poll this
    // function.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<BookingReasonDialog *>(w); d && !d->isAnswered())
            return d;
        if (auto *d = w->findChild<BookingReasonDialog *>(); d && !d->isAnswered())
            return d;
    }
    return nullptr;
}

// Puts a request's range and status into one comparable string. A request without a status keeps
// the space after the range, so the expected texts end in a space as well.
QString query(const RecordedRequest &r)
{
    return r.queryValue(u"from"_s) + u".."_s + r.queryValue(u"to"_s) + u' ' + r.queryValue(u"status"_s);
}

} // namespace

// Each test gets a whole signed-in console: an account server, a workspace whose address is the
// fake cloud, and a store that the tab loads from over HTTP. Data is put in through `fake`, while
// requests are counted and failures scripted on `cloud`. The clock, the sign-in and the network
// manager come from the fixture.
class TestBookingCalendarTab : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Made anew in init() on top of `cloud`, so the pointer is of use just while that test's cloud
    // is there.
    FakeBookingService *fake = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<BookingStore> data;
    qint64 staff = 0;

    std::unique_ptr<QWidget> window;

    // The section filling a console window of 1100 × 800 (shown by the test); the window, not the
    // section, is resized for other widths.
    BookingCalendarTab *makeTab()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the tab is exactly as wide as the window, which layoutsByWidth() depends
        // on for its widths.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tab = new BookingCalendarTab(data.get(), window.get(), &clock);
        layout->addWidget(tab);
        window->resize(1100, 800);
        return tab;
    }

private Q_SLOTS:
    void init()
    {
        // The order matters: the cloud must be running before the sign-in is stored, because the
        // workspace records its address, and the controller, the API and the store are each built
        // on the one before.
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        fake = new FakeBookingService(*cloud);
        clock.set(kNow);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        data = std::make_unique<BookingStore>(ws.get(), api.get());
        // The limit of 60 days sets the end of the range in which waiting bookings are looked for:
        // 14 March plus 60 days is 13 May.
        fake->settings["booking"] = {{"max_days_ahead", 60}};
        staff = fake->addResource({{"name", "小美"}, {"type", "staff"}});
        fake->addService({{"name", "剪髮"}});
        // The first booking lies in the current week, on Wednesday; the second is pending and lies
        // in the next week. Neither is today. The week's list and the waiting list therefore hold
        // one booking each and cannot be mistaken for one another.
        fake->addBooking({{"service_id", 1}, {"resource_id", staff}, {"customer_name", "王小明"},
                          {"start_at", taipeiSecs(QDate(2025, 3, 12), 10, 0)},
                          {"end_at", taipeiSecs(QDate(2025, 3, 12), 11, 0)}});
        fake->addBooking({{"service_id", 1}, {"resource_id", staff}, {"customer_name", "陳大文"}, {"status", "pending"},
                          {"start_at", taipeiSecs(QDate(2025, 3, 20), 14, 0)},
                          {"end_at", taipeiSecs(QDate(2025, 3, 20), 15, 0)}});
        // Services and resources are loaded before any tab exists, and the log is then emptied, so
        // that the counts in the tests start at the tab's own requests.
        await(data->loadMeta());
        cloud->clearRequests();
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): the tab uses the store, the store uses the
        // API and the workspace, and these talk to the cloud.
        window.reset();
        data.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void loadAsksFourThingsTogether()
    {
        auto tab = makeTab();
        QTRY_VERIFY(tab->bookings().has_value());
        QStringList asked;
        for (const RecordedRequest &r : cloud->requestsFor(u"GET /v1/bookings"_s))
            asked << query(r);
        // The requests run together and may arrive in any order, so they are sorted before the
        // comparison. They are the shown week, today alone, and the pending ones from today to the
        // booking limit.
        asked.sort();
        QCOMPARE(asked, (QStringList{u"2025-03-10..2025-03-16 "_s, u"2025-03-14..2025-03-14 "_s,
                                     u"2025-03-14..2025-05-13 pending"_s}));
        QCOMPARE(cloud->count(u"GET /v1/closures"_s), 1);
        QCOMPARE(query(cloud->requestsFor(u"GET /v1/closures"_s).first()), u"2025-03-10..2025-03-16 "_s);
        QCOMPARE(tab->bookings()->size(), 1);
        QCOMPARE(tab->pending().size(), 1);
        QVERIFY(!tab->isLoading());
        QVERIFY(!tab->error());

        // The grid shows the week; a header tap opens that day's resource columns.
        const auto inputs = tab->gridInputs();
        QVERIFY(inputs);
        QCOMPARE(inputs->columns.size(), 7);
        QCOMPARE(inputs->scrollKey, u"week-2025-03-10"_s);
        QCOMPARE(inputs->columns[2].countLabel, u"1 筆"_s);
        QCOMPARE(inputs->columns[2].tooltip, u"查看 3/12（三） 的日檢視"_s);
        // The week on screen contains today, so there is nowhere to jump to. After the tap the day
        // is 12 March, two days back, and the button is enabled.
        QVERIFY(!tab->todayButton()->isEnabled());
        // Calls the handler the grid would call on a tap, so the way from a week column to the day
        // view is tested without a mouse. The mode changes at once; the day's data follows later.
        inputs->columns[2].onHeaderTap();
        QCOMPARE(tab->mode(), CalendarMode::day);
        QTRY_COMPARE(tab->gridInputs()->scrollKey, u"day-2025-03-12"_s);
        QTRY_VERIFY(!tab->isLoading());
        QCOMPARE(tab->gridInputs()->columns.first().title, u"小美"_s);
        QVERIFY(tab->todayButton()->isEnabled());
    }

    void failures()
    {
        // The closures request alone failing is no error.
        cloud->script(u"GET /v1/closures"_s, FakeReply::error(500, u"boom"_s));
        auto tab = makeTab();
        QTRY_VERIFY(tab->bookings().has_value());
        QVERIFY(!tab->error());
        QVERIFY(tab->closures().isEmpty());

        // A failing list keeps what was shown and reports the error.
        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(500, u"boom"_s));
        auto task = tab->load();
        await(std::move(task));
        QVERIFY(tab->error().has_value());
        QCOMPARE(tab->bookings()->size(), 1);
    }

    void overtakenLoadIsDropped()
    {
        auto tab = makeTab();
        QTRY_VERIFY(tab->bookings().has_value());
        // The week's lists arrive late and empty, after the day view's load finished.
        for (int i = 0; i < 3; ++i)
            cloud->script(u"GET /v1/bookings"_s, FakeReply::ok({{"items", Json::array()}}).after(400));
        const int before = cloud->count(u"GET /v1/bookings"_s);
        auto slow = tab->load();
        // All three slow requests must have arrived before the day view opens. Otherwise its own
        // requests would take some of the scripted replies.
        QTRY_COMPARE(cloud->count(u"GET /v1/bookings"_s), before + 3);
        tab->openDay(QDateTime(QDate(2025, 3, 12), QTime(0, 0), Qt::UTC));
        QTRY_VERIFY(!tab->isLoading());
        QCOMPARE(tab->bookings()->size(), 1);
        // Waits for the overtaken load to finish. The checks after it show that its empty lists
        // have replaced neither the day's booking nor the waiting one.
        await(std::move(slow));
        QCOMPARE(tab->mode(), CalendarMode::day);
        QCOMPARE(tab->bookings()->size(), 1);
        QCOMPARE(tab->pending().size(), 1);
    }

    void quickActions()
    {
        auto tab = makeTab();
        window->show();
        QTRY_VERIFY(tab->bookings().has_value());
        // A copy, so it stays usable after the waiting list is reloaded.
        const Booking waiting = tab->pending().first();
        QCOMPARE(BookingCalendarTab::rejectMessage(waiting), u"陳大文・3/20（四） 14:00\n拒絕後時段會釋出。"_s);
        Booking fromLine = waiting;
        // The message mentions the notice to the customer just when the booking has a LINE user,
        // so setting the id on a copy is enough to test both texts.
        fromLine.lineUserId = u"U123"_s;
        QVERIFY(BookingCalendarTab::rejectMessage(fromLine).endsWith(u"拒絕後時段會釋出，並以 LINE 通知顧客。"_s));
        const QString patch = u"PATCH /v1/bookings/"_s + QString::number(waiting.id);

        // A dismissed dialog sends nothing.
        auto dismissed = tab->quick(waiting, false);
        QTRY_VERIFY(openReasonDialog());
        openReasonDialog()->reject();
        await(std::move(dismissed));
        QCOMPARE(cloud->count(patch), 0);

        // An empty reason sends the status alone.
        auto rejected = tab->quick(waiting, false);
        QTRY_VERIFY(openReasonDialog());
        openReasonDialog()->confirm();
        await(std::move(rejected));
        QCOMPARE(cloud->count(patch), 1);
        // The body is compared as a whole to show that an empty reason is left out rather than
        // sent as an empty string.
        QCOMPARE(QString::fromUtf8(dumpJson(*cloud->requestsFor(patch).first().json)), u"{\"status\":\"rejected\"}"_s);
        QVERIFY(tab->busyIds().isEmpty());

        // A failing confirm bumps the pulse; the busy mark is there while it runs and goes after.
        cloud->script(patch, FakeReply::error(500, u"boom"_s));
        const int pulse = data->pulse()->value();
        auto failing = tab->quick(waiting, true);
        // The mark is already set when quick() returns, before any reply can be handled, so a
        // second click finds the booking busy. It must also be cleared on failure, or the booking
        // would stay marked.
        QVERIFY(tab->busyIds().contains(waiting.id));
        await(std::move(failing));
        QVERIFY(data->pulse()->value() > pulse);
        QVERIFY(tab->busyIds().isEmpty());
    }

    void layoutsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("agenda");
        // 1,124 px leaves 1,060 px between the 32 px gutters; 1,100 px leaves 1,036.
        QTest::addRow("agenda") << 1124 << int(BookingCalendarToolbar::Form::wide) << true;
        QTest::addRow("to-do bar") << 1100 << int(BookingCalendarToolbar::Form::wide) << false;
        // 748 px: 24 px gutters, 700 px of content.
        QTest::addRow("compact toolbar") << 748 << int(BookingCalendarToolbar::Form::compact) << false;
        QTest::addRow("phone") << 480 << int(BookingCalendarToolbar::Form::phone) << false;
    }

    void layoutsByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, form);
        QFETCH(bool, agenda);
        auto tab = makeTab();
        window->show();
        QTRY_VERIFY(tab->bookings().has_value());
        window->resize(width, 800);
        // A window does not shrink below the minimum size of its content. This check makes sure
        // that the width under test was really reached before the layout is judged.
        QCOMPARE(tab->width(), width);
        QVERIFY(checkLayout(window.get(), u"calendar-%1"_s.arg(width)));
        QCOMPARE(int(tab->toolbar()->form()), form);
        QCOMPARE(tab->agendaPanel()->isVisible(), agenda);
        // Agenda and to-do bar show the same waiting bookings, so exactly one of them is visible
        // at any tested width.
        QCOMPARE(tab->todoBar()->isVisible(), !agenda);
        const bool phone = form == int(BookingCalendarToolbar::Form::phone);
        QCOMPARE(tab->todoBar()->isPhone(), phone);
        if (phone)
            QCOMPARE(tab->calendarCard()->height(), 656); // 0.82 of the section's 800 px
        // No booking is today, so the first two figures are 0. The last one counts waiting
        // bookings on other days too, here the one of 20 March.
        QCOMPARE(tab->todoLine(), u"今日 0 筆  ·  待服務 0  ·  待確認 1"_s);
    }

    void waitingBookingsAndOptions()
    {
        fake->addResource({{"name", "包廂A"}, {"type", "room"}});
        // init() loaded the resources when there was just one of type staff. They are loaded again
        // so that the store knows the room before the tab is built.
        await(data->loadMeta());
        auto tab = makeTab();
        window->show();
        QTRY_VERIFY(tab->bookings().has_value());
        const Booking waiting = tab->pending().first();
        // The waiting booking of next week: a chip in the to-do bar and a row in the agenda.
        QCOMPARE(tab->todoBar()->model()->rowCount(), 1);
        QCOMPARE(tab->todoBar()->model()->index(0, 0).data().toString(), u"3/20（四） 14:00・陳大文"_s);
        window->resize(1124, 800);
        QVERIFY(checkLayout(window.get(), u"calendar-agenda"_s));
        BookingAgendaPanel *agenda = tab->agenda();
        // The booking is in row 1 of the agenda, not row 0, and the click further down uses the
        // same row.
        QCOMPARE(agenda->model()->rowOf(AgendaRowKind::pending, waiting.id), 1);
        QCOMPARE(agenda->figures(), (QStringList{u"0"_s, u"0"_s, u"0"_s}));

        // Staff and rooms: the menu offers the types; a filter shows the badge without a request.
        tab->toolbar()->rebuildMenu();
        QStringList items;
        for (QAction *a : tab->optionsMenu()->actions())
            items << a->text();
        QVERIFY(items.contains(u"人員"_s) && items.contains(u"包廂"_s) && items.contains(u"全部"_s));
        // Taken before the filter is set: showing cancelled bookings must work on the lists
        // already loaded, so this count may not change.
        const int before = cloud->count(u"GET /v1/bookings"_s);
        QVERIFY(!tab->toolbar()->optionsButton()->hasDot());
        tab->setShowCancelled(true);
        QVERIFY(tab->toolbar()->optionsButton()->hasDot());
        QCOMPARE(tab->toolbar()->optionsButton()->text(), u"篩選中"_s);
        QCOMPARE(cloud->count(u"GET /v1/bookings"_s), before);

        // Confirm from the agenda row: the booking is confirmed and leaves the waiting list.
        QCoreApplication::processEvents();
        QListView *view = agenda->view();
        const QRect tile = view->visualRect(agenda->model()->index(1, 0));
        // The button is painted by the view and is no widget, so its place is worked out from the
        // row: 12 px of inset on both sides, then 26 px back from the right edge, and 32 px up
        // from the bottom. QRect::bottom() is one less than the true edge, hence the + 1. A change
        // to the row's layout has to be repeated here.
        const QPointF confirm(tile.left() + 12 + tile.width() - 24 - 26, tile.bottom() + 1 - 8 - 10 - 14);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, confirm.toPoint());
        const QString patch = u"PATCH /v1/bookings/"_s + QString::number(waiting.id);
        QTRY_COMPARE(cloud->count(patch), 1);
        QCOMPARE(QString::fromUtf8(dumpJson(*cloud->requestsFor(patch).first().json)), u"{\"status\":\"confirmed\"}"_s);
        // The list empties after the change has been sent and the lists have come back, so these
        // checks poll instead of comparing at once.
        QTRY_VERIFY(tab->pending().isEmpty());
        QTRY_COMPARE(agenda->model()->rowOf(AgendaRowKind::pending, waiting.id), -1);
        QVERIFY(tab->busyIds().isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const int w : {1124, 1000, 480})
            for (const bool dark : {false, true})
                QTest::addRow("%d %s", w, dark ? "dark" : "light") << w << dark;
    }

    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        // Two bookings for today, added before the tab loads: one from 8:00 to 9:00, already over
        // at the test's 10:00, and one pending at 13:00. They fill today's column in the pictures,
        // which the data from init() leaves empty.
        fake->addBooking({{"service_id", 1}, {"resource_id", staff}, {"customer_name", "林一"}, {"quantity", 3},
                          {"start_at", taipeiSecs(QDate(2025, 3, 14), 8, 0)},
                          {"end_at", taipeiSecs(QDate(2025, 3, 14), 9, 0)}});
        fake->addBooking({{"service_id", 1}, {"resource_id", staff}, {"customer_name", "張二"}, {"status", "pending"},
                          {"start_at", taipeiSecs(QDate(2025, 3, 14), 13, 0)},
                          {"end_at", taipeiSecs(QDate(2025, 3, 14), 14, 0)}});
        auto tab = makeTab();
        window->resize(width, 800);
        window->show();
        QTRY_VERIFY(tab->bookings().has_value());
        // The layout is checked before the picture is taken, so a broken layout fails under its
        // own name, for example "calendar-480-dark".
        QVERIFY(checkLayout(window.get(), u"calendar-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
        const QImage shot = window->grab().toImage();
        if (const QString dir = screenshotDir(u"screenshots/booking_calendar_tab"_s); !dir.isEmpty())
            shot.save(dir + u"/week-%1-%2.png"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s));
        QVERIFY(!looksBlank(shot));
    }

    void filtersOnlyRebuild()
    {
        auto tab = makeTab();
        QTRY_VERIFY(tab->bookings().has_value());
        const int before = cloud->count(u"GET /v1/bookings"_s);
        tab->setShowCancelled(true);
        // The shop has staff but no room, so this filter leaves no resource. The week view hides
        // that; the day view below shows one column saying so.
        tab->setTypeFilter(ResourceType::room);
        QCOMPARE(cloud->count(u"GET /v1/bookings"_s), before);
        tab->setMode(CalendarMode::day);
        QTRY_VERIFY(!tab->isLoading());
        QCOMPARE(tab->gridInputs()->columns.first().title, u"沒有包廂"_s);
        // No booking that day: the empty card with its heading and, for an owner, "新增預約".
        QVERIFY(tab->emptyCard()->isVisibleTo(tab));
        QStringList emptyTexts;
        for (const QLabel *l : tab->emptyCard()->findChildren<QLabel *>())
            emptyTexts << l->text();
        QVERIFY(emptyTexts.contains(u"這天還沒有預約"_s));
        QVERIFY(tab->emptyCard()->findChild<QPushButton *>(u"emptyCreate"_s)->isVisibleTo(tab));
        QCOMPARE(tab->pushDay(), QDateTime(QDate(2025, 3, 14), QTime(0, 0), Qt::UTC));
        tab->setMode(CalendarMode::week);
        tab->step(1);
        // In the day view the day to offer is the shown one, today. One week ahead it is the
        // Monday, 17 March. Days are midnight UTC values here as well.
        QCOMPARE(tab->pushDay(), QDateTime(QDate(2025, 3, 17), QTime(0, 0), Qt::UTC));
        // The tooltip depends on the version of the deployed back end, so the expected text is
        // chosen by the same question the store answers.
        const QString tip = data->v9() ? u"把 3/17（一） 還有空位的時段推給顧客"_s : u"需要先把雲端客服更新到 0.9.0"_s;
        QCOMPARE(tab->pushButton()->toolTip(), tip);
        QCOMPARE(tab->title(), u"2025年3月17日 – 23日"_s);
    }
};

QTEST_MAIN(TestBookingCalendarTab)
#include "tst_booking_calendar_tab.moc"
