// The add-closure choices without a window: the day count and its bound, the date and summary
// texts, the request they make (against the in-memory booking back end over HTTP), the count of
// bookings already in the chosen time, the latest-check rule and the notices after saving.
#include "booking_fixture.h"
#include "models/schedule/closure_choice.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Follows a closure choice from its fields to the day count, the texts and the request it
// produces, and then checks how bookings in the chosen time are counted and reported. The request
// test posts through the fixture's client and compares the JSON that the in-memory back end
// recorded; the other slots only compute. The fixture is started and ended around every test and
// every table row, so no recorded request carries over. Calendar dates are written as midnight
// UTC, which is what the helper below builds.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// A booking from `start` to `end` (Taipei "HH:mm") on 2026-10-10.
Booking booking(const QString &start, const QString &end, const QString &status = u"confirmed"_s,
                std::optional<qint64> resource = std::nullopt)
{
    // The clock time is first read as UTC and then moved back eight hours: 08:00 in Taipei becomes
    // 00:00 UTC on the same date. Times before 08:00 would land on 9 October in UTC.
    const auto at = [](const QString &hhmm) {
        return QDateTime(QDate(2026, 10, 10), QTime::fromString(hhmm, u"HH:mm"_s), Qt::UTC).addSecs(-8 * 3600);
    };
    Booking b;
    b.startAt = at(start);
    b.endAt = at(end);
    b.status = status;
    // Left unset, the booking belongs to no resource, which matters when a single resource is
    // closed.
    b.resourceId = resource;
    return b;
}

} // namespace

// moc requires QObject to be the first base class. The fixture is inherited privately, and its
// members, such as cloud and data, are used directly in the slots.
class TestClosureChoice : public QObject, BookingFixture {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The back end has to run before the sign-in. If it fails to start, QVERIFY returns from
        // init, and the sign-in is not attempted.
        QVERIFY(startBookingCloud());
        signInToShop();
    }

    void cleanup() { endBookingFixture(); }

    void daysAndTexts_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("summary"); // empty when not ready

        // An invalid QDateTime marks a date that has not been chosen; the slot then leaves the
        // member unset.
        const QDateTime none;
        QTest::newRow("nothing chosen") << false << none << none << 0 << false << u"選擇日期 *"_s << QString();
        QTest::newRow("a run, nothing chosen") << true << none << none << 0 << false << u"選擇日期範圍 *"_s << QString();
        QTest::newRow("one day") << false << day(2026, 10, 10) << none << 1 << true << u"2026/10/10（六）"_s
                                 << u"全店・10/10（六）・整天 不開放預約"_s;
        QTest::newRow("a run of three") << true << day(2026, 10, 9) << day(2026, 10, 11) << 3 << true
                                        << u"2026/10/09（五） – 10/11（日）（3 天）"_s << u"全店・3 天・整天 不開放預約"_s;
        // A run that starts and ends on the same day reads exactly like a single day.
        QTest::newRow("a run of one day") << true << day(2026, 10, 10) << day(2026, 10, 10) << 1 << true
                                          << u"2026/10/10（六）"_s << u"全店・10/10（六）・整天 不開放預約"_s;
        // March has 31 days and April 30, and both ends count, so the run is 61 days.
        QTest::newRow("61 days") << true << day(2026, 3, 1) << day(2026, 4, 30) << 61 << true
                                 << u"2026/03/01（日） – 4/30（四）（61 天）"_s << u"全店・61 天・整天 不開放預約"_s;
        // 62 days is the longest run that can still be saved.
        QTest::newRow("62 days") << true << day(2026, 3, 1) << day(2026, 5, 1) << 62 << true
                                 << u"2026/03/01（日） – 5/1（五）（62 天）"_s << u"全店・62 天・整天 不開放預約"_s;
        // 31 days of January, 28 of February and 4 of March make 63, one too many. The date text
        // still shows the run and its length, but the choice is not ready.
        QTest::newRow("63 days") << true << day(2026, 1, 1) << day(2026, 3, 4) << 63 << false
                                 << u"2026/01/01（四） – 3/4（三）（63 天）"_s << QString();
        // The last day is written without its year even when that year is a different one.
        QTest::newRow("across the change of year") << true << day(2026, 12, 30) << day(2027, 1, 2) << 4 << true
                                                   << u"2026/12/30（三） – 1/2（六）（4 天）"_s << u"全店・4 天・整天 不開放預約"_s;
    }

    void daysAndTexts()
    {
        QFETCH(bool, multi);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, days);
        QFETCH(bool, ready);
        QFETCH(QString, dateText);
        QFETCH(QString, summary);

        ClosureChoice c;
        c.multiDay = multi;
        if (from.isValid())
            c.from = from;
        if (to.isValid())
            c.to = to;
        QCOMPARE(c.days(), days);
        // A choice can be unready for two reasons, and this tells them apart: 0 days is
        // incomplete, 63 is too long.
        QCOMPARE(c.tooLong(), days > 62);
        QCOMPARE(c.ready(), ready);
        QCOMPARE(c.dateText(), dateText);
        if (ready)
            QCOMPARE(c.summary(QString()), summary);
    }

    void summaryOfHoursAndResource()
    {
        ClosureChoice c;
        c.from = day(2026, 10, 10);
        c.wholeDay = false;
        // Hours are held as minutes since midnight, so 14:00 is 840.
        c.range = {14 * 60, 17 * 60};
        c.resourceId = 3;
        // The choice knows only the resource's id, so the caller has to supply the name for the
        // text.
        QCOMPARE(c.summary(u"小美"_s), u"小美・10/10（六）・14:00–17:00 不開放預約"_s);
    }

    void requestBodies()
    {
        // Reads the newest recorded POST, so it may be called only after a request has been
        // awaited; with none recorded, last() would have nothing to return.
        const auto lastBody = [this] { return dumped(*cloud->requestsFor(u"POST /v1/closures"_s).last().json); };

        ClosureChoice one;
        one.from = day(2026, 10, 10);
        one.note = u" 國慶 "_s;
        await(data->addClosures(one.request()));
        // A whole-day closure leaves out start and end, while a missing resource is sent as an
        // explicit null. The note arrives trimmed.
        QCOMPARE(lastBody(), uR"({"date":"2026-10-10","resource_id":null,"note":"國慶"})"_s);

        ClosureChoice run;
        run.multiDay = true;
        run.from = day(2026, 10, 9);
        run.to = day(2026, 10, 11);
        run.wholeDay = false;
        run.range = {14 * 60, 17 * 60};
        run.resourceId = 3;
        await(data->addClosures(run.request()));
        // A run replaces "date" with date_from and date_to, and an empty note is still sent.
        QCOMPARE(lastBody(),
                 uR"({"date_from":"2026-10-09","date_to":"2026-10-11","start":"14:00","end":"17:00","resource_id":3,"note":""})"_s);

        // Choosing a run after a day sets its last day to that day: "date" alone until a later
        // last day is picked.
        ClosureChoice switched;
        switched.from = day(2026, 10, 10);
        // The setter is used instead of the plain member because it also fills in the last day.
        switched.setMultiDay(true);
        QCOMPARE(switched.to, day(2026, 10, 10));
        QCOMPARE(switched.dateText(), u"2026/10/10（六）"_s);
        await(data->addClosures(switched.request()));
        QCOMPARE(lastBody(), uR"({"date":"2026-10-10","resource_id":null,"note":""})"_s);
        switched.to = day(2026, 10, 12);
        await(data->addClosures(switched.request()));
        QCOMPARE(lastBody(), uR"({"date_from":"2026-10-10","date_to":"2026-10-12","resource_id":null,"note":""})"_s);
    }

    // The slot closes 09:00 to 12:00, with the start included and the end excluded.
    void existingBookings_data()
    {
        QTest::addColumn<QList<Booking>>("bookings");
        QTest::addColumn<bool>("wholeDay");
        QTest::addColumn<int>("resource"); // 0: the whole shop
        QTest::addColumn<int>("count");

        QTest::newRow("ending as the hours start") << QList<Booking>{booking(u"08:00"_s, u"09:00"_s)} << false << 0 << 0;
        // One minute before 12:00 is enough to overlap.
        QTest::newRow("overlapping their end") << QList<Booking>{booking(u"11:59"_s, u"13:00"_s)} << false << 0 << 1;
        // Its end, 09:00, is not after the closure's start, so a plain overlap test would miss it.
        // A booking without length counts by its start, which is inside the hours.
        QTest::newRow("no length at their start") << QList<Booking>{booking(u"09:00"_s, u"09:00"_s)} << false << 0 << 1;
        QTest::newRow("no length at their end") << QList<Booking>{booking(u"12:00"_s, u"12:00"_s)} << false << 0 << 0;
        // Both bookings lie outside 09:00 to 12:00, which the slot sets in any case, so a
        // whole-day closure must ignore the hours.
        QTest::newRow("the whole day takes all") << QList<Booking>{booking(u"08:00"_s, u"09:00"_s), booking(u"20:00"_s, u"21:00"_s)}
                                                 << true << 0 << 2;
        // Of the four, only the pending booking counts.
        QTest::newRow("cancelled, rejected and expired never count")
            << QList<Booking>{booking(u"10:00"_s, u"11:00"_s, u"cancelled"_s), booking(u"10:00"_s, u"11:00"_s, u"rejected"_s),
                              booking(u"10:00"_s, u"11:00"_s, u"expired"_s), booking(u"10:00"_s, u"11:00"_s, u"pending"_s)}
            << true << 0 << 1;
        // The bookings of resource 5 and of no resource are left out. The second one of resource 3
        // starts inside the hours and ends after them, which still counts, and so does its
        // checked_in status.
        QTest::newRow("one resource chosen")
            << QList<Booking>{booking(u"10:00"_s, u"11:00"_s, u"confirmed"_s, 3), booking(u"10:00"_s, u"11:00"_s, u"confirmed"_s, 5),
                              booking(u"10:00"_s, u"11:00"_s), booking(u"11:00"_s, u"12:30"_s, u"checked_in"_s, 3)}
            << false << 3 << 2;
    }

    void existingBookings()
    {
        QFETCH(QList<Booking>, bookings);
        QFETCH(bool, wholeDay);
        QFETCH(int, resource);
        QFETCH(int, count);
        ClosureChoice c;
        c.from = day(2026, 10, 10);
        c.wholeDay = wholeDay;
        c.range = {9 * 60, 12 * 60};
        // 0 stands for the whole shop in the table only; in the choice itself that is an unset id.
        if (resource)
            c.resourceId = resource;
        QCOMPARE(countExistingBookings(bookings, c), count);
    }

    void notices()
    {
        QCOMPARE(existingBookingsWarning(2, true),
                 u"這段時間此資源已有 2 筆預約。新增店休不會自動取消它們，請到日曆逐筆改期或取消。"_s);
        QCOMPARE(existingBookingsWarning(1, false), u"這段時間已有 1 筆預約。新增店休不會自動取消它們，請到日曆逐筆改期或取消。"_s);
        QCOMPARE(affectedBookingsText(3),
                 u"這段時間內已經有 3 筆有效預約。新增店休不會自動取消它們，請到「預約日曆」或「預約清單」逐筆聯絡顧客改期或取消。"_s);

        ClosureAddResult replied;
        replied.affectedBookings = 3;
        // The number in the reply wins over the form's own earlier count of 1.
        QCOMPARE(affectedAfterSave(replied, 1), 3);
        ClosureAddResult silent;
        // A reply without a number falls back to the earlier count, and to 0 when there is none
        // either.
        QCOMPARE(affectedAfterSave(silent, 2), 2);
        QCOMPARE(affectedAfterSave(silent, std::nullopt), 0);
    }

    void onlyTheLatestCheckApplies()
    {
        LatestCheck checks;
        // Every start returns a token that makes the earlier ones stale, so the answer to a slow
        // first check cannot replace that of the second.
        const int first = checks.start();
        const int second = checks.start();
        QVERIFY(!checks.isLatest(first));
        QVERIFY(checks.isLatest(second));
        checks.invalidate(); // a choice changed while the second ran
        QVERIFY(!checks.isLatest(second));
    }
};

QTEST_MAIN(TestClosureChoice)
#include "tst_closure_choice.moc"
