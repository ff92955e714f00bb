/*
 * Checks the pure functions that turn bookings, resources, services, schedules and closures into
 * day and week calendar columns, labels, titles and date ranges. Small builders make the input
 * records from shop wall-clock times, and each test assembles what it needs and compares the
 * returned columns or values with literals. All dates hang off one fixed Monday, so weekday
 * offsets such as 2 for Wednesday select the column expected to receive a booking. Days are
 * midnight UTC values, whereas booking instants are shifted back eight hours from Taipei time; the
 * two must not be mixed when adding cases.
 */
#include "models/booking/calendar_columns.h"
#include "models/booking/schedule_models.h"

#include <QtTest>
#include <climits>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Monday 2025-03-10 … Sunday 2025-03-16; Wednesday is 03-12.
const QDateTime kMonday(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC);
const QDateTime kWednesday = kMonday.addDays(2);

// Day is an offset from the fixed Monday, and from and to are wall-clock HH:mm. Both must parse,
// since the optionals are dereferenced unchecked. The defaults give a confirmed booking for one
// person on service 1, so a test names only what it varies.
Booking booking(qint64 id, int day, const QString &from, const QString &to, std::optional<qint64> resourceId,
                qint64 serviceId = 1, const QString &status = u"confirmed"_s, qint64 quantity = 1)
{
    Booking b;
    b.id = id;
    b.serviceId = serviceId;
    b.resourceId = resourceId;
    b.status = status;
    b.quantity = quantity;
    const QDateTime d = kMonday.addDays(day);
    // Taipei is 480 minutes ahead of UTC, so 10:00 becomes 600 - 480 = 120 minutes, or 02:00 UTC
    // on that date. Times before 08:00 go negative and land on the previous UTC date, which is
    // still the right instant.
    b.startAt = d.addSecs(qint64(*parseHm(from) - 480) * 60);
    int end = *parseHm(to);
    // An end at or before the start belongs to the next day: 20:00 to 01:00 gives an end of 60 +
    // 1440 = 1500 minutes, five hours after 1200. Equal times would make a 24-hour booking.
    if (end <= *parseHm(from))
        end += 1440;
    b.endAt = d.addSecs(qint64(end - 480) * 60);
    return b;
}

// The default capacity of 1 yields a column without a capacity readout; pass a larger one to test
// peaks.
Resource resource(qint64 id, const QString &name, ResourceType type = ResourceType::staff, qint64 capacity = 1,
                  bool active = true)
{
    Resource r;
    r.id = id;
    r.name = name;
    r.type = type;
    r.capacity = capacity;
    r.active = active;
    return r;
}

Service service(qint64 id, const QString &name, qint64 capacity = 1)
{
    Service s;
    s.id = id;
    s.name = name;
    s.capacity = capacity;
    return s;
}

// Open every weekday with the same ranges.
ScheduleDraft weekly(const QList<TimeRange> &ranges)
{
    // Ranges are minutes since midnight, so {600, 720} is 10:00 to 12:00. An empty list still
    // produces a rule set, which means closed every day and differs from having no schedule entry
    // at all.
    ScheduleRuleSet set;
    for (auto &day : set.days)
        day = ranges;
    ScheduleDraft draft;
    draft.ruleSets = {set};
    return draft;
}

// Leaving out both times makes a whole-day closure, and leaving out the resource id makes it apply
// to the shop. Times stay as text, so a test can pass a malformed one.
Closure closure(const QDateTime &day, std::optional<QString> start, std::optional<QString> end,
                std::optional<qint64> resourceId, const QString &note = {})
{
    Closure c;
    c.date = ymd(day);
    c.start = std::move(start);
    c.end = std::move(end);
    c.resourceId = resourceId;
    c.note = note;
    return c;
}

// Comparing the whole title list first also pins the number and order of columns. A failed
// QCOMPARE leaves the test function, so the indexing that follows it stays in bounds.
QStringList titles(const QList<CalendarColumn> &columns)
{
    QStringList out;
    for (const CalendarColumn &c : columns)
        out << c.title;
    return out;
}

QList<qint64> ids(const CalendarColumn &c)
{
    QList<qint64> out;
    for (const Booking &b : c.bookings)
        out << b.id;
    return out;
}

// Stands in for the colour lookup that dayColumns takes as a callback; no test here asserts a
// colour.
QColor grey(const Resource &) { return QColor(Qt::gray); }

} // namespace

class TestCalendarColumns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Results are a start and end in minutes since midnight. They combine the cached opening
    // ranges with the bookings given, fall on whole hours, and span at least four hours unless
    // midnight cuts them short.
    void hoursShown()
    {
        CalendarSource source;
        source.resources = {resource(7, u"小美"_s)};
        const QList<QDateTime> day{kWednesday};
        // Nothing cached: 09:00 to 21:00.
        QCOMPARE(calendarTimeRange(source, day, {}), std::make_pair(540, 1260));

        source.schedules[{ScheduleOwner::resource, 7}] = weekly({{600, 720}});
        // The 10:00 to 12:00 opening is only 120 minutes, so the end moves out to 600 + 240 = 840.
        QCOMPARE(calendarTimeRange(source, day, {}), std::make_pair(600, 840));
        // The 08:30 start pulls the beginning down to the full hour, 480. The end stays at 720
        // because 480 to 720 is already four hours.
        QCOMPARE(calendarTimeRange(source, day, {booking(1, 2, u"08:30"_s, u"09:15"_s, 7)}), std::make_pair(480, 720));
        // A booking that runs past midnight reaches minute 1500 but is cut at 1440, as the axis
        // covers a single day.
        QCOMPARE(calendarTimeRange(source, day, {booking(1, 2, u"20:00"_s, u"01:00"_s, 7)}), std::make_pair(600, 1440));
        QCOMPARE(calendarTimeRange(source, day, {booking(1, 2, u"23:10"_s, u"23:40"_s, 7)}), std::make_pair(600, 1440));

        // Cached but closed every day: no ranges at all, the default hours.
        source.schedules[{ScheduleOwner::resource, 7}] = weekly({});
        QCOMPARE(calendarTimeRange(source, day, {}), std::make_pair(540, 1260));
        // Late hours keep at least four hours but stop at midnight.
        source.schedules[{ScheduleOwner::resource, 7}] = weekly({{1320, 1380}});
        // Four hours from 1320 would be 1560, so the midnight limit leaves a span of just two
        // hours.
        QCOMPARE(calendarTimeRange(source, day, {}), std::make_pair(1320, 1440));
    }

    void countLabels()
    {
        // The head count appears only when it differs from the number of bookings: one booking for
        // three shows both, while two single bookings show just the first figure.
        QCOMPARE(dayCountLabel({booking(1, 2, u"10:00"_s, u"11:00"_s, 7, 1, u"confirmed"_s, 3)}), u"1 筆・3 位"_s);
        QCOMPARE(dayCountLabel({booking(1, 2, u"10:00"_s, u"11:00"_s, 7), booking(2, 2, u"12:00"_s, u"13:00"_s, 7)}),
                 u"2 筆"_s);
        QCOMPARE(dayCountLabel({booking(1, 2, u"10:00"_s, u"11:00"_s, 7, 1, u"cancelled"_s)}), u"沒有預約"_s);
        // The week label is absent, not a "none" text, when nothing counts, and it leaves out the
        // head count even for a booking of four.
        QCOMPARE(weekCountLabel({booking(1, 2, u"10:00"_s, u"11:00"_s, 7, 1, u"cancelled"_s)}), std::nullopt);
        QCOMPARE(weekCountLabel({booking(1, 2, u"10:00"_s, u"11:00"_s, 7, 1, u"pending"_s, 4)}), u"1 筆"_s);

        // Quantities a reply claims beyond any booking read as 1 and do not overflow the count.
        QList<Booking> claimed;
        // Two values of 2^62 would add up to 2^63, one past the largest qint64. Parsing reads each
        // of them as 1, so the total is 1 + 1 + 3 = 5.
        for (const char *quantity : {"4611686018427387904", "4611686018427387904", "3"})
            claimed.append(Booking::fromJson(*parseJson(R"({"status":"confirmed","quantity":)" + QByteArray(quantity) + "}")));
        // The next check builds bookings directly and so bypasses the parsing bound. The sum
        // itself then has to saturate, or two LLONG_MAX values would overflow a signed integer.
        QCOMPARE(dayCountLabel(claimed), u"3 筆・5 位"_s);
        // Quantities set in code beyond the bound hold the count at its limit.
        QCOMPARE(dayCountLabel({booking(1, 2, u"10:00"_s, u"11:00"_s, 7, 1, u"confirmed"_s, LLONG_MAX),
                                booking(2, 2, u"12:00"_s, u"13:00"_s, 7, 1, u"confirmed"_s, LLONG_MAX)}),
                 u"2 筆・9223372036854775807 位"_s);
    }

    void closures()
    {
        CalendarSource source;
        source.resources = {resource(7, u"小美"_s), resource(8, u"阿傑"_s)};
        source.schedules[{ScheduleOwner::resource, 7}] = weekly({{600, 1200}});
        // Order matters here: a later step removes the shop's whole-day closure by index 1. The
        // last entry has an unreadable start time and must add no block to Thursday, which is why
        // a single block is expected there.
        source.closures = {closure(kWednesday, std::nullopt, std::nullopt, 7, u"進修"_s),
                           closure(kWednesday, std::nullopt, std::nullopt, std::nullopt, u"年假"_s),
                           closure(kMonday.addDays(3), u"12:00"_s, u"13:00"_s, 8),
                           closure(kMonday.addDays(3), u"12:30"_s, u"13:30"_s, std::nullopt),
                           closure(kMonday.addDays(3), u"12:xx"_s, u"13:00"_s, std::nullopt)};

        // The shop's whole-day closure wins over a resource's leave and the schedule.
        const QList<CalendarColumn> week = weekColumns(source, kMonday, {});
        QCOMPARE(week[2].closedLabel, u"店休・年假"_s);
        QCOMPARE(week[1].closedLabel, std::nullopt);
        for (const CalendarColumn &c : dayColumns(source, kWednesday, {}, std::nullopt, grey))
            QCOMPARE(c.closedLabel, u"店休・年假"_s);

        // Thursday: the shop's timed closure in every column, the resource's only in its own.
        QCOMPARE(week[3].blocks.size(), 1);
        QCOMPARE(week[3].blocks[0].label, u"店休"_s);
        const QList<CalendarColumn> thursday = dayColumns(source, kMonday.addDays(3), {}, std::nullopt, grey);
        QCOMPARE(titles(thursday), (QStringList{u"小美"_s, u"阿傑"_s}));
        QCOMPARE(thursday[0].blocks.size(), 1);
        // Column 1 gets its own 12:00 leave first and then the shop's 12:30 closure. The two
        // overlap but stay separate blocks, each with its own label.
        QCOMPARE(thursday[1].blocks.size(), 2);
        QCOMPARE(thursday[1].blocks[0].label, u"休假"_s);
        QCOMPARE(thursday[1].blocks[0].tooltip(), u"休假（12:00–13:00）"_s);

        // A resource's own leave, when the shop is open.
        source.closures.removeAt(1);
        // With the shop's closure gone, the leave of resource 7 surfaces in its own column only.
        // Resource 8 has no cached schedule, and that must not read as closed.
        QCOMPARE(dayColumns(source, kWednesday, {}, std::nullopt, grey)[0].closedLabel, u"休假・進修"_s);
        QCOMPARE(dayColumns(source, kWednesday, {}, std::nullopt, grey)[1].closedLabel, std::nullopt);
    }

    void schedulesShade()
    {
        CalendarSource source;
        source.resources = {resource(7, u"小美"_s), resource(8, u"阿傑"_s)};
        // Nothing cached: no shading, no "未開放".
        QVERIFY(weekColumns(source, kMonday, {})[0].openRanges.isEmpty());
        QCOMPARE(weekColumns(source, kMonday, {})[0].closedLabel, std::nullopt);

        // Only Monday to Friday open; a special closed day for one resource.
        ScheduleDraft workdays;
        ScheduleRuleSet set;
        // Indexes 1 to 5 are Monday to Friday. The two ranges touch at 720 on purpose, so that
        // merging them can be checked.
        for (int dow = 1; dow <= 5; ++dow)
            set.days[size_t(dow)] = {{600, 720}, {720, 1080}};
        workdays.ruleSets = {set};
        ScheduleDraft special = workdays;
        // The override closes Wednesday for resource 8 alone, on top of the same weekly rules as
        // resource 7.
        special.overrides = {ScheduleOverride{kWednesday, true, {}}};
        source.schedules[{ScheduleOwner::resource, 7}] = workdays;
        source.schedules[{ScheduleOwner::resource, 8}] = special;

        const QList<CalendarColumn> week = weekColumns(source, kMonday, {});
        // Both resources contribute the same touching ranges, and the week column joins them into
        // one, 600 to 1080, with no seam at 720 and no duplicate.
        QCOMPARE(week[0].openRanges, (QList<TimeRange>{{600, 1080}}));
        QCOMPARE(week[5].closedLabel, u"未開放"_s);
        const QList<CalendarColumn> wednesday = dayColumns(source, kWednesday, {}, std::nullopt, grey);
        QCOMPARE(wednesday[0].closedLabel, std::nullopt);
        // A day closed by an override gets a different label from one the weekly rules never open,
        // such as Saturday below.
        QCOMPARE(wednesday[1].closedLabel, u"特別休息"_s);
        QCOMPARE(dayColumns(source, kMonday.addDays(5), {}, std::nullopt, grey)[0].closedLabel, u"未開放"_s);
    }

    void dayColumnKinds()
    {
        CalendarSource source;
        // Both inactive resources are there for contrast: 9 has a booking on Wednesday and keeps a
        // column marked as disabled, while 10 has none and gets no column.
        source.resources = {resource(7, u"小美"_s, ResourceType::staff, 1),
                            resource(8, u"包廂"_s, ResourceType::room, 3),
                            resource(9, u"阿傑"_s, ResourceType::staff, 1, false),
                            resource(10, u"舊椅"_s, ResourceType::seat, 1, false)};
        source.services = {service(1, u"剪髮"_s, 2)};
        // Booking 8 falls on Thursday and must not show up on Wednesday. Bookings 5 and 6 have no
        // resource and are grouped by service, 42 being unknown to the source; booking 7 points at
        // a resource the source does not hold.
        const QList<Booking> bookings{booking(1, 2, u"10:00"_s, u"11:00"_s, 7),
                                      booking(2, 2, u"10:00"_s, u"11:00"_s, 8, 1, u"confirmed"_s, 2),
                                      booking(3, 2, u"10:30"_s, u"11:30"_s, 8),
                                      booking(4, 2, u"12:00"_s, u"13:00"_s, 9),
                                      booking(5, 2, u"12:00"_s, u"13:00"_s, std::nullopt, 1),
                                      booking(6, 2, u"12:00"_s, u"13:00"_s, std::nullopt, 42),
                                      booking(7, 2, u"14:00"_s, u"15:00"_s, 99),
                                      booking(8, 3, u"14:00"_s, u"15:00"_s, 7)};
        const QList<CalendarColumn> all = dayColumns(source, kWednesday, bookings, std::nullopt, grey);
        QCOMPARE(titles(all), (QStringList{u"小美"_s, u"包廂"_s, u"阿傑（停用）"_s, u"剪髮"_s, u"服務 #42"_s, u"其他資源"_s}));
        QCOMPARE(ids(all[0]), QList<qint64>{1});
        QCOMPARE(all[0].capacity.has_value(), false);
        QCOMPARE(all[0].tooltip, u"人員・小美"_s);
        // Booking 2 takes two places from 10:00 to 11:00 and booking 3 takes one from 10:30, so
        // they overlap for half an hour at 2 + 1 = 3. The peak counts quantities, not bookings.
        QCOMPARE(all[1].capacity->peak, 3);
        QCOMPARE(all[1].capacity->capacity, 3);
        QCOMPARE(all[1].tooltip, u"包廂・包廂・可同時接 3 組"_s);
        QCOMPARE(all[1].capacityTooltip, u"同一時間最多佔用 3 組，可同時接 3 組"_s);
        QCOMPARE(all[1].countLabel, u"2 筆・3 位"_s);
        QCOMPARE(all[3].capacity->peak, 1);
        QCOMPARE(all[3].capacityTooltip, u"同一時段最多已預約 1 位，名額 2 位"_s);
        QCOMPARE(all[3].tooltip, u"直接預約的服務（不分資源）"_s);
        // Service 42 is not in the source, so there is no capacity to compare with and no readout.
        QVERIFY(!all[4].capacity);
        QCOMPARE(ids(all[5]), QList<qint64>{7});
        QCOMPARE(all[5].tooltip, u"資源已刪除或不在目前的篩選中"_s);

        // A filter keeps its type's resources and drops the service and other columns.
        const QList<CalendarColumn> staff = dayColumns(source, kWednesday, bookings, ResourceType::staff, grey);
        QCOMPARE(titles(staff), (QStringList{u"小美"_s, u"阿傑（停用）"_s}));
        const QList<CalendarColumn> seats = dayColumns(source, kWednesday, bookings, ResourceType::seat, grey);
        QCOMPARE(titles(seats), QStringList{u"沒有座位"_s});
        QVERIFY(seats[0].bookings.isEmpty());
        // The placeholder column holds no bookings, yet its label still counts everything on that
        // day: seven bookings, with quantities adding up to 1 + 2 + 1 + 1 + 1 + 1 + 1 = 8.
        QCOMPARE(seats[0].countLabel, u"7 筆・8 位"_s);

        // No resource and no booking: the whole shop.
        const QList<CalendarColumn> empty = dayColumns(CalendarSource{}, kWednesday, {}, std::nullopt, grey);
        QCOMPARE(titles(empty), QStringList{u"全店"_s});
        QCOMPARE(empty[0].countLabel, u"沒有預約"_s);
    }

    void weekLayout()
    {
        const QList<Booking> bookings{booking(1, 0, u"10:00"_s, u"11:00"_s, 7),
                                      booking(2, 6, u"10:00"_s, u"11:00"_s, 7, 1, u"cancelled"_s)};
        int decorated = 0;
        // The callback runs once per day during the call and may change the column in place; the
        // counter is captured by reference and read afterwards.
        const QList<CalendarColumn> week = weekColumns(CalendarSource{}, kMonday, bookings,
                                                       [&decorated](CalendarColumn &c, const QDateTime &) {
                                                           ++decorated;
                                                           c.tooltip = c.title;
                                                       });
        QCOMPARE(decorated, 7);
        QCOMPARE(titles(week), (QStringList{u"週一"_s, u"週二"_s, u"週三"_s, u"週四"_s, u"週五"_s, u"週六"_s, u"週日"_s}));
        QCOMPARE(week[0].dayNumber, u"10"_s);
        QCOMPARE(week[6].dayNumber, u"16"_s);
        QCOMPARE(week[0].countLabel, u"1 筆"_s);
        // A cancelled booking stays in the column's list but is left out of the count. Hiding it
        // is up to visibleBookings, whose flag decides whether cancelled ones are kept.
        QCOMPARE(ids(week[6]), QList<qint64>{2});
        QCOMPARE(week[6].countLabel, std::nullopt);
        QCOMPARE(visibleBookings(bookings, false).size(), 1);
        QCOMPARE(visibleBookings(bookings, true).size(), 2);
        QCOMPARE(wireText(CalendarMode::day), u"day"_s);
    }

    void todayCounts()
    {
        // Wednesday 15:00 Taipei.
        const QDateTime now = kWednesday.addSecs(15 * 3600);
        const QList<Booking> today{booking(1, 2, u"10:00"_s, u"14:00"_s, 7),
                                   booking(2, 2, u"16:00"_s, u"17:00"_s, 7),
                                   booking(3, 2, u"11:00"_s, u"12:00"_s, 7, 1, u"checked_in"_s),
                                   booking(4, 2, u"18:00"_s, u"19:00"_s, 7, 1, u"cancelled"_s)};
        // The pending booking lies a week after today's, which shows that the waiting count comes
        // from this second list whatever the date.
        const QList<Booking> pending{booking(5, 9, u"10:00"_s, u"11:00"_s, 7, 1, u"pending"_s)};
        const CalendarTodayCounts c = calendarTodayCounts(today, pending, now);
        // Three of four, because the cancelled booking is dropped while the finished and the
        // checked-in ones still count.
        QCOMPARE(c.today, 3);
        QCOMPARE(c.left, 1); // the one that ended an hour ago does not count
        QCOMPARE(c.checkedIn, 1);
        QCOMPARE(c.waiting, 1);
        QCOMPARE(c.summary(), u"今日 3 筆  ·  待服務 1  ·  待確認 1"_s);
    }

    void calendarTitles_data()
    {
        // Mode travels as an int and is cast back in the test function. The column names and types
        // here must match the fetches there.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<QString>("title");
        const int week = int(CalendarMode::week);
        // The anchor may be any day of the week: Wednesday 12-31 resolves to Monday 12-29 through
        // Sunday 1-4. The year is spelled out on both ends only when they differ.
        QTest::newRow("across a new year") << week << QDate(2025, 12, 31) << u"2025/12/29 – 2026/1/4"_s;
        QTest::newRow("two months") << week << QDate(2025, 4, 28) << u"2025年4月28日 – 5月4日"_s;
        // 9 March is a Sunday, so it closes the week begun on the 3rd and does not open a new one.
        QTest::newRow("one month") << week << QDate(2025, 3, 9) << u"2025年3月3日 – 9日"_s;
        QTest::newRow("day") << int(CalendarMode::day) << QDate(2025, 3, 12) << u"2025年3月12日 週三"_s;
    }
    void calendarTitles()
    {
        QFETCH(int, mode);
        QFETCH(QDate, anchor);
        QTEST(calendarTitle(CalendarMode(mode), QDateTime(anchor, QTime(0, 0), Qt::UTC)), "title");
    }

    void rangeRules()
    {
        const QDateTime today(QDate(2025, 3, 14), QTime(0, 0), Qt::UTC); // a Friday
        // Tuesday the 18th, deliberately not a Monday, so the week rules have to find the 17th
        // themselves.
        const QDateTime nextWeek = today.addDays(4);
        // The range includes its last day: Monday plus six is Sunday, not the following Monday.
        QCOMPARE(calendarRange(CalendarMode::week, today), std::make_pair(kMonday, kMonday.addDays(6)));
        // The week key uses the Monday, so every day of one week shares a key, while a day key
        // uses the date itself.
        QCOMPARE(calendarScrollKey(CalendarMode::week, today), u"week-2025-03-10"_s);
        QCOMPARE(calendarScrollKey(CalendarMode::day, today), u"day-2025-03-14"_s);

        QVERIFY(calendarShowsToday(CalendarMode::week, kMonday, today));
        QVERIFY(!calendarShowsToday(CalendarMode::week, nextWeek, today));
        QVERIFY(calendarShowsToday(CalendarMode::day, today, today));
        QVERIFY(!calendarShowsToday(CalendarMode::day, kMonday, today));

        // Push day: this week today; next week its Monday; a past week or day today.
        QCOMPARE(calendarPushDay(CalendarMode::week, kMonday, today), today);
        QCOMPARE(calendarPushDay(CalendarMode::week, nextWeek, today), QDateTime(QDate(2025, 3, 17), QTime(0, 0), Qt::UTC));
        QCOMPARE(calendarPushDay(CalendarMode::week, kMonday.addDays(-7), today), today);
        QCOMPARE(calendarPushDay(CalendarMode::day, kMonday, today), today);
        QCOMPARE(calendarPushDay(CalendarMode::day, nextWeek, today), nextWeek);

        // A new booking starts on the day shown, unless it is past or a week is shown.
        QCOMPARE(calendarCreateDate(CalendarMode::day, nextWeek, today), nextWeek);
        QCOMPARE(calendarCreateDate(CalendarMode::day, today, today), today);
        // An empty result means no date is preset, which holds for a past day and for week mode
        // even when that week lies ahead.
        QVERIFY(!calendarCreateDate(CalendarMode::day, kMonday, today));
        QVERIFY(!calendarCreateDate(CalendarMode::week, nextWeek, today));
    }
};

// Runs the private slots without a GUI application, which is enough because the tests create no
// windows. The moc include after it is needed since the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestCalendarColumns)
#include "tst_calendar_columns.moc"
