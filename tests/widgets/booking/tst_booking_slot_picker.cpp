// The slot picker and the month grid against the in-memory booking back end over HTTP.
#include "booking_view_fixture.h"
#include "fake_availability.h"
#include "widgets/booking/booking_month_grid.h"
#include "widgets/booking/booking_slot_picker.h"

#include <QNetworkReply>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Builds midnight UTC of a calendar date, the form in which the picker's dates are compared here.
// QDateTime equality compares instants, so an expected value built in local time would miss by the
// zone's offset.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

using Emissions = QList<std::optional<SlotSelection>>;

} // namespace

// Each test sets up the fake service, builds a picker with picker() and lets the event loop
// deliver the HTTP replies through QTRY checks or await. The fixed clock makes 2025-03-14 today in
// Taipei, and the expected months and first days depend on that date.
class TestBookingSlotPicker : public QObject, BookingViewFixture {
    Q_OBJECT

    FakeAvailability *free = nullptr;
    // 2025-03-14 10:00 in Taipei.
    ManualClock taipeiClock{QDateTime(QDate(2025, 3, 14), QTime(2, 0), Qt::UTC)};
    // Replies finished on the shared network manager over the whole run. It is not reset between
    // tests, so a test takes a snapshot first and checks the difference.
    int answered = 0;

    // Adds the service to the fake and reloads the metadata, without which the lookup would not
    // know the new id. Resources named in the fields have to be added first, because their ids go
    // into resource_ids.
    Service service(const Json &fields)
    {
        const qint64 id = fake->addService(fields);
        await(data->loadMeta());
        return *data->serviceById(id);
    }

    // The emissions list is held by pointer and has to outlive the picker, so tests declare it
    // before the picker. The connection is made after construction, so a signal sent from the
    // constructor itself would not be recorded.
    std::unique_ptr<BookingSlotPicker> picker(SlotPickerInputs inputs, Emissions *emissions = nullptr)
    {
        auto p = std::make_unique<BookingSlotPicker>(data.get(), taipeiClock, std::move(inputs));
        if (emissions)
            connect(p.get(), &BookingSlotPicker::selectionChanged, this,
                    [emissions](const std::optional<SlotSelection> &s) { emissions->append(s); });
        return p;
    }

    // Day counts and the times of one day have separate routes, so each load can be counted on its
    // own.
    int requests(const char *route) const { return cloud->count(QString::fromLatin1(route)); }

private Q_SLOTS:
    // Connected once for the whole run. Doing this in init() would add a connection per test, and
    // each reply would then be counted several times.
    void initTestCase()
    {
        connect(&nam, &QNetworkAccessManager::finished, this, [this] { ++answered; });
    }

    // The cloud has to be running before FakeAvailability is attached to it.
    void init()
    {
        QVERIFY(startBookingCloud());
        free = new FakeAvailability(*cloud);
        signInToShop();
    }

    void cleanup()
    {
        endViewFixture();
    }

    void monthGridShape_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("firstColumn");
        // The weeks start on Monday, so Saturday the 1st falls in column 5. Five empty cells and
        // 31 days make 36, one more than five rows hold, hence 6 rows. The month is passed as the
        // 20th to show that any day of it will do.
        QTest::newRow("March 2025 starts on a Saturday") << day(2025, 3, 20) << 6 << 5;
        // The 1st is a Monday and the month has 28 days, so four rows are filled exactly, with no
        // empty cell.
        QTest::newRow("February 2021 fills four weeks") << day(2021, 2, 1) << 4 << 0;
    }
    void monthGridShape()
    {
        QFETCH(QDateTime, month);
        QFETCH(int, rows);
        QFETCH(int, firstColumn);
        QList<QDateTime> built;
        // The callback records the days it is asked for: one call per day of the month, starting
        // from the 1st. The previous action is left empty and the next one is set, which is what
        // the two button checks below rely on.
        BookingMonthGrid grid(month, [&built](const QDateTime &d) {
            built << d;
            return new QWidget;
        }, {}, [] {});
        QCOMPARE(grid.rowCount(), rows);
        QVERIFY(BookingMonthGrid::dayAt(month, 0, firstColumn) == std::optional<int>(1));
        QCOMPARE(built.first(), day(month.date().year(), month.date().month(), 1));
        QCOMPARE(built.size(), month.date().daysInMonth());
        QVERIFY(!grid.prevButton()->isEnabled());
        QVERIFY(grid.nextButton()->isEnabled());
        QCOMPARE(BookingMonthGrid::titleOf(day(2025, 3, 1)), u"2025 年 3 月"_s);
    }

    void slotGroups_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("group");
        QTest::newRow("11:30") << u"11:30"_s << int(SlotGroup::morning);
        QTest::newRow("12:00") << u"12:00"_s << int(SlotGroup::afternoon);
        QTest::newRow("17:59") << u"17:59"_s << int(SlotGroup::afternoon);
        QTest::newRow("18:00") << u"18:00"_s << int(SlotGroup::evening);
        // Single digits are read as 09:05. The boundaries themselves belong to the later group:
        // 12:00 is afternoon and 18:00 is evening.
        QTest::newRow("9:5") << u"9:5"_s << int(SlotGroup::morning);
        // Text that is no time falls into the morning group, so such a slot still has a place.
        QTest::newRow("unreadable") << u"午後"_s << int(SlotGroup::morning);
    }
    void slotGroups()
    {
        QFETCH(QString, time);
        QFETCH(int, group);
        QCOMPARE(int(slotGroupOf(time)), group);
    }

    // The party size is mentioned only in the text for 3; for a single person the bracketed part
    // is left out.
    void noSlotsHint()
    {
        QCOMPARE(noSlotsText(3), u"這天沒有可預約的時段（以 3 位計算），可能已額滿或未開放。請選其他日期。"_s);
        QCOMPARE(noSlotsText(1), u"這天沒有可預約的時段，可能已額滿或未開放。請選其他日期。"_s);
    }

    void chooseModeStartsWithTheOnlyAllowedResource_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::newRow("one left after the allowed set") << true;
        QTest::newRow("two to choose from") << false;
    }
    void chooseModeStartsWithTheOnlyAllowedResource()
    {
        QFETCH(bool, filtered);
        const qint64 amy = fake->addResource({{"name", "Amy"}});
        const qint64 ben = fake->addResource({{"name", "Ben"}});
        SlotPickerInputs in;
        in.service = service({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {amy, ben}}});
        // The service offers Amy and Ben, and the allowed set leaves only Ben. With one candidate
        // the picker chooses him itself and can ask for days at once.
        if (filtered)
            in.allowedResourceIds = QSet<qint64>{ben};
        cloud->clearRequests();
        auto p = picker(in);
        if (filtered) {
            QVERIFY(p->chosenResource() == std::optional<qint64>(ben));
            QTRY_COMPARE(requests("GET /v1/availability/days"), 1);
            QCOMPARE(cloud->requestsFor(u"GET /v1/availability/days"_s).first().queryValue(u"resource_id"_s),
                     QString::number(ben));
        } else {
            QVERIFY(!p->chosenResource());
            QCOMPARE(p->blockingHint(), u"請先選擇資源，再查看可預約的日期。"_s);
            // Gives a request queued on the event loop the chance to go out before the checks that
            // none did.
            QCoreApplication::processEvents();
            QCOMPARE(requests("GET /v1/availability/days"), 0);
            QCOMPARE(requests("GET /v1/availability"), 0);
        }
    }

    // A resource named with an "&" reads as it is on its chip: no shortcut letter (Alt+D does not
    // pick it), the whole name for screen readers, and a click picks it.
    void chipNamesWithAnAmpersandReadAsTheyAre()
    {
        const qint64 rd = fake->addResource({{"name", "R&D"}});
        const qint64 ben = fake->addResource({{"name", "Ben"}});
        SlotPickerInputs in;
        in.service = service({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {rd, ben}}});
        // The picker needs a shown window here, because the Alt+D key press is sent to the window
        // and has to be able to reach a shortcut.
        openWindow(900, 700);
        auto p = picker(in);
        p->setParent(window.get());
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QAbstractButton *chip = nullptr;
        // Found by accessible name, since the button's text may carry an escaped ampersand. In Qt
        // button text a plain "R&D" would make D the shortcut letter.
        for (QAbstractButton *b : p->findChildren<QAbstractButton *>())
            if (b->accessibleName() == u"R&D"_s)
                chip = b;
        QVERIFY(chip);
        QVERIFY(QKeySequence::mnemonic(chip->text()).isEmpty());
        QVERIFY(chip->sizeHint().width() >= chip->fontMetrics().horizontalAdvance(u"R&D"_s) + 24);
        QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
        QVERIFY(!p->chosenResource());
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(p->chosenResource(), std::optional<qint64>(rd));
        // The picker has two owners while it is parented, the window and the unique_ptr.
        // Destroying it here removes it from the window's children, so the window does not delete
        // it again.
        p.reset();
    }

    void calendarSpansThisMonthAndTwelveMore()
    {
        SlotPickerInputs in;
        in.service = service({{"name", "手沖體驗"}});
        cloud->clearRequests();
        auto p = picker(in);
        QVERIFY(!p->canGoPrev());
        QVERIFY(p->canGoNext());
        QTRY_VERIFY(!p->daysLoading() && p->dayCounts());
        const RecordedRequest first = cloud->requestsFor(u"GET /v1/availability/days"_s).first();
        // The current month is asked for from today, not from the 1st, while a later month is
        // asked for from its first day, as checked below for 2026-03-01.
        QCOMPARE(first.queryValue(u"from"_s), u"2025-03-14"_s);
        QCOMPARE(first.queryValue(u"to"_s), u"2025-03-31"_s);
        // Twelve months on from March 2025 is March 2026, the last month on offer, so next is off
        // and previous is on.
        p->goMonth(12);
        QCOMPARE(p->displayedMonth(), day(2026, 3, 1));
        QVERIFY(!p->canGoNext());
        QVERIFY(p->canGoPrev());
        QTRY_COMPARE(requests("GET /v1/availability/days"), 2);
        QCOMPARE(cloud->requestsFor(u"GET /v1/availability/days"_s).last().queryValue(u"from"_s), u"2026-03-01"_s);
    }

    void autoPickTakesTheFirstFreeDayAndTheSlotsResource()
    {
        const qint64 amy = fake->addResource({{"name", "Amy"}});
        const qint64 ben = fake->addResource({{"name", "Ben"}});
        // The 15th is listed with no free slot and is skipped; the 18th is the first day with a
        // count above zero.
        free->dayCounts = {{u"2025-03-15"_s, 0}, {u"2025-03-18"_s, 4}, {u"2025-03-20"_s, 2}};
        free->slotsByDate[u"2025-03-18"_s] = Json::array({FakeAvailability::slot(u"10:00"_s, {ben}),
                                                          FakeAvailability::slot(u"14:00"_s, {amy, ben}, 2)});
        SlotPickerInputs in;
        in.service = service({{"name", "剪髮"}, {"resource_mode", "auto"}, {"resource_ids", {amy, ben}}});
        Emissions emissions;
        auto p = picker(in, &emissions);
        QTRY_VERIFY(p->selectedDate() == std::optional<QDateTime>(day(2025, 3, 18)));
        QVERIFY(!p->autoPick());
        QTRY_VERIFY(p->daySlots() && !p->slotsLoading());
        QCOMPARE(cloud->requestsFor(u"GET /v1/availability"_s).last().queryValue(u"date"_s), u"2025-03-18"_s);
        QCOMPARE(p->daySlots()->size(), 2);

        p->pickTime(p->daySlots()->at(0));
        // The slot's resource goes into the emitted selection only. The operator's own choice
        // stays empty, so the picker remains on automatic assignment.
        QVERIFY(!p->chosenResource());
        QVERIFY(emissions.last() == std::optional<SlotSelection>(SlotSelection{day(2025, 3, 18), u"10:00"_s, ben, 1}));
        // Tapping the selected time again clears it.
        p->pickTime(p->daySlots()->at(0));
        QVERIFY(!emissions.last());
    }

    void reloadedTimesKeepOrDropTheSelection_data()
    {
        QTest::addColumn<bool>("stillListed");
        QTest::newRow("still listed") << true;
        QTest::newRow("gone") << false;
    }
    void reloadedTimesKeepOrDropTheSelection()
    {
        QFETCH(bool, stillListed);
        free->dayCounts = {{u"2025-03-18"_s, 2}};
        free->slotsByDate[u"2025-03-18"_s] = Json::array({FakeAvailability::slot(u"10:00"_s), FakeAvailability::slot(u"11:00"_s)});
        SlotPickerInputs in;
        in.service = service({{"name", "手沖體驗"}, {"capacity", 4}});
        in.initialDate = day(2025, 3, 18);
        Emissions emissions;
        auto p = picker(in, &emissions);
        QTRY_VERIFY(p->daySlots() && !p->slotsLoading() && !p->daysLoading());
        // A copy, because the reload replaces the list this slot came from.
        const AvailabilitySlot ten = p->daySlots()->first();
        // The new list arrives late; meanwhile the operator picks from the list still shown.
        Json later = Json::array({FakeAvailability::slot(u"11:00"_s)});
        if (stillListed)
            later.push_back(FakeAvailability::slot(u"10:00"_s));
        cloud->script(u"GET /v1/availability"_s, FakeReply::ok({{"slots", later}}).after(150));
        emissions.clear();
        // Not awaited yet: the reload clears the selection at once, and the pick below has to
        // happen while the reply is still on its way.
        auto reload = p->reload();
        QVERIFY(emissions == Emissions{std::nullopt});
        p->pickTime(ten);
        QCOMPARE(emissions.size(), 2);
        await(std::move(reload));
        QCOMPARE(p->selectedTime().has_value(), stillListed);
        // The clearing and the pick make 2 emissions. If 10:00 is missing from the new list, a
        // third, empty one withdraws the pick; if it is listed, nothing more is sent.
        QCOMPARE(emissions.size(), stillListed ? 2 : 3);
        if (!stillListed)
            QVERIFY(!emissions.last());
    }

    void inputChanges_data()
    {
        QTest::addColumn<bool>("addons");
        QTest::newRow("add-ons changed") << true;
        QTest::newRow("only resource notes") << false;
    }
    void inputChanges()
    {
        QFETCH(bool, addons);
        const qint64 amy = fake->addResource({{"name", "Amy"}});
        free->dayCounts = {{u"2025-03-18"_s, 1}};
        free->slotsByDate[u"2025-03-18"_s] = Json::array({FakeAvailability::slot(u"10:00"_s, {amy})});
        SlotPickerInputs in;
        in.service = service({{"name", "剪髮"}, {"resource_mode", "auto"}, {"resource_ids", {amy}}});
        in.initialDate = day(2025, 3, 18);
        Emissions emissions;
        auto p = picker(in, &emissions);
        QTRY_VERIFY(p->daySlots() && !p->slotsLoading() && !p->daysLoading());
        p->pickTime(p->daySlots()->first());
        const int days = requests("GET /v1/availability/days");
        const int times = requests("GET /v1/availability");
        emissions.clear();

        // Starts from the current inputs, so that a single field differs and the reaction can be
        // put down to it.
        SlotPickerInputs next = p->inputs();
        if (addons)
            next.addonIds = {5};
        else
            next.resourceNotes = {{amy, u"加價 200"_s}};
        p->setInputs(next);
        QVERIFY(emissions.isEmpty()); // never while the owner is setting the inputs
        if (addons) {
            // The selection is gone at once, but its signal comes later from the event loop, so
            // the owner is not called back inside its own setInputs().
            QVERIFY(!p->selectedTime());
            QTRY_VERIFY(emissions == Emissions{std::nullopt});
            QTRY_COMPARE(requests("GET /v1/availability/days"), days + 1);
            QTRY_COMPARE(requests("GET /v1/availability"), times + 1);
            QCOMPARE(cloud->requestsFor(u"GET /v1/availability"_s).last().queryValue(u"addon_ids"_s), u"5"_s);
        } else {
            // Nothing should happen in this case, so there is no condition to wait for; a few
            // rounds of the event loop let a stray signal or request show itself.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            QVERIFY(emissions.isEmpty());
            QVERIFY(p->selectedTime() == std::optional<QString>(u"10:00"_s));
            QCOMPARE(p->resourceLabel(amy), u"Amy・加價 200"_s);
            QCOMPARE(requests("GET /v1/availability/days"), days);
            QCOMPARE(requests("GET /v1/availability"), times);
        }
    }

    void onlyTheLatestDayCountsCount()
    {
        free->dayCounts = {{u"2025-05-05"_s, 2}};
        SlotPickerInputs in;
        in.service = service({{"name", "手沖體驗"}});
        in.initialDate = day(2025, 3, 18);
        auto p = picker(in);
        QTRY_VERIFY(!p->daysLoading() && p->dayCounts());
        const int before = answered;
        cloud->script(u"GET /v1/availability/days"_s,
                      FakeReply::ok({{"days", Json::array({{{"date", "2025-04-10"}, {"count", 9}}})}}).after(200));
        // Both steps run without returning to the event loop, so the April request is still open
        // when May is asked for. April's scripted reply takes 200 ms and arrives last.
        p->goMonth(1);
        p->goMonth(1);
        // Waits for both replies; checked earlier, the counts could look right simply because
        // April's had not arrived yet.
        QTRY_COMPARE(answered, before + 2);
        QCOMPARE(p->displayedMonth(), day(2025, 5, 1));
        QVERIFY(*p->dayCounts() == (QMap<QString, qint64>{{u"2025-05-05"_s, 2}}));
    }

    void failedLoadsShowTheirErrors()
    {
        free->dayCounts = {{u"2025-03-18"_s, 2}};
        SlotPickerInputs in;
        in.service = service({{"name", "手沖體驗"}});
        in.initialDate = day(2025, 3, 18);
        // Scripted before the picker exists, because its first loads would otherwise get normal
        // replies.
        cloud->script(u"GET /v1/availability/days"_s, FakeReply::error(500, u"internal"_s, u"暫時無法查詢"_s));
        cloud->script(u"GET /v1/availability"_s, FakeReply::error(500, u"internal"_s, u"暫時無法查詢"_s));
        auto p = picker(in);
        QTRY_VERIFY(!p->daysLoading() && !p->slotsLoading() && p->daysError() && p->slotsError());
        QCOMPARE(p->calendarLine(), u"無法載入可預約日期：暫時無法查詢"_s);
        QVERIFY(!p->daySlots());
        // A failed load leaves the chosen date in place, so the error is shown for that day.
        QVERIFY(p->selectedDate() == std::optional<QDateTime>(day(2025, 3, 18)));
    }

    void repliesAfterThePickerIsGoneAreDropped()
    {
        SlotPickerInputs in;
        in.service = service({{"name", "手沖體驗"}});
        in.initialDate = day(2025, 3, 18);
        cloud->script(u"GET /v1/availability/days"_s, FakeReply::ok({{"days", Json::array()}}).after(100));
        cloud->script(u"GET /v1/availability"_s, FakeReply::ok({{"slots", Json::array()}}).after(100));
        const int before = answered;
        auto p = picker(in);
        // The picker is destroyed only after its request has reached the service, with the replies
        // held back for 100 ms. The network manager outlives it, so they still finish.
        QTRY_COMPARE(requests("GET /v1/availability"), 1);
        p.reset();
        QTRY_VERIFY(answered >= before + 2); // both replies arrived with nobody to take them
    }
};

// Runs the private slots as tests, with the _data slots supplying their rows. The .moc include
// below is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestBookingSlotPicker)
#include "tst_booking_slot_picker.moc"
