/*
 * Checks the arithmetic that turns bookings and opening hours into a drawn calendar, by comparing
 * results with numbers worked out by hand. Times enter as "HH:MM" text, become UTC bookings
 * through one helper, and are expected back as minutes after Taipei midnight or as pixels. Most
 * tests are table-driven: a data slot fills rows, and the slot it is named after runs once per
 * row. Lane assignment and pixel placement are tested apart, so an error in one does not show up
 * as a failure of the other.
 */
#include "models/booking/calendar_layout.h"
#include "models/booking/schedule_models.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// A booking on 2025-03-12 from "HH:MM" to "HH:MM" Taipei time (an end before the start is on the
// next day).
Booking at(const QString &from, const QString &to)
{
    // Midnight is taken in UTC and the 8 hour (480 minute) Taipei offset subtracted below, so the
    // result does not depend on the time zone of the machine. "10:00" gives 600 - 480 = 120
    // minutes, which is 02:00 UTC.
    const QDateTime day(QDate(2025, 3, 12), QTime(0, 0), Qt::UTC);
    // Both strings must be valid times, because the parsed values are dereferenced without a
    // check.
    const int s = *parseHm(from);
    int e = *parseHm(to);
    // Equal times also roll over, giving a booking of 24 hours. "20:00" to "01:00" ends at 60 +
    // 1440 = 1500, so it lasts 300 minutes.
    if (e <= s)
        e += 1440;
    Booking b;
    b.status = u"confirmed"_s;
    b.startAt = day.addSecs(qint64(s - 480) * 60);
    b.endAt = day.addSecs(qint64(e - 480) * 60);
    return b;
}

using Spans = QList<QPair<QString, QString>>;
using Lanes = QList<QPair<int, int>>; // (lane, lane count) by input position


QList<Booking> bookingsOf(const Spans &spans)
{
    QList<Booking> out;
    for (const auto &[from, to] : spans)
        out.append(at(from, to));
    return out;
}

using Ranges = QList<TimeRange>;

} // namespace


class TestCalendarLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lanes_data()
    {
        QTest::addColumn<Spans>("spans");
        QTest::addColumn<Lanes>("lanes");
        // The third booking starts just as the first ends, so it takes lane 0 again. The first and
        // third never overlap, yet the second links them into one group that shares a lane count
        // of 2.
        QTest::newRow("overlapping chain") << Spans{{u"10:00"_s, u"11:00"_s}, {u"10:30"_s, u"11:30"_s}, {u"11:00"_s, u"12:00"_s}}
                                           << Lanes{{0, 2}, {1, 2}, {0, 2}};
        // Ends are exclusive: a booking starting at 11:00 does not overlap one ending then, so
        // each forms a group of its own at full width.
        QTest::newRow("touching") << Spans{{u"10:00"_s, u"11:00"_s}, {u"11:00"_s, u"12:00"_s}} << Lanes{{0, 1}, {0, 1}};
        QTest::newRow("same start, longer first")
            << Spans{{u"10:00"_s, u"10:30"_s}, {u"10:00"_s, u"12:00"_s}} << Lanes{{1, 2}, {0, 2}};
        // Expected lanes follow input order, not time order. The three morning bookings are all
        // running from 09:40 to 09:45 and need three lanes, while 14:00 stands alone with a count
        // of 1.
        QTest::newRow("unsorted, two groups")
            << Spans{{u"14:00"_s, u"15:00"_s}, {u"09:00"_s, u"10:00"_s}, {u"09:30"_s, u"09:45"_s}, {u"09:40"_s, u"11:00"_s}}
            << Lanes{{0, 1}, {0, 3}, {1, 3}, {2, 3}};
        QTest::newRow("lane reused inside a group")
            << Spans{{u"09:00"_s, u"12:00"_s}, {u"09:00"_s, u"10:00"_s}, {u"10:00"_s, u"11:00"_s}}
            << Lanes{{0, 2}, {1, 2}, {1, 2}};
        QTest::newRow("empty") << Spans{} << Lanes{};
    }
    void lanes()
    {
        QFETCH(Spans, spans);
        QFETCH(Lanes, lanes);
        const QList<Booking> bookings = bookingsOf(spans);
        const QList<PlacedBooking> placed = layoutLanes(bookings);
        QCOMPARE(placed.size(), bookings.size());
        // Slots start as (0, 0), and no row expects a lane count of 0, so an index that is never
        // filled in makes the comparison fail.
        Lanes got(bookings.size());
        // Results are matched through their index, which leaves the layout free to return them in
        // any order.
        for (const PlacedBooking &p : placed)
            got[p.index] = {p.lane, p.laneCount};
        QCOMPARE(got, lanes);
    }

    void scale()
    {
        // 26 px of the height go to margins, 12 of them above the first hour, and the 12 hours
        // share the rest: (1000 - 26) / 12.
        const CalendarScale tall = CalendarScale::fit(540, 1260, 56, 1000);
        QCOMPARE(tall.hours(), 12);
        QCOMPARE(tall.hourPx, 974.0 / 12);
        QCOMPARE(tall.bodyHeight(), 1000.0);
        QCOMPARE(tall.y(600), 12 + 974.0 / 12);
        // A short view keeps the least hour height; an hour range under 60 minutes is one hour.
        QCOMPARE(CalendarScale::fit(540, 1260, 56, 300).hourPx, 56.0);
        QCOMPARE(CalendarScale::fit(600, 630, 64, 0).hours(), 1);
    }

    void widths_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("minColumnWidth");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("week sharing") << 7 << 0.0 << 1000.0 << false << 1000.0 << false;
        QTest::newRow("week of 80 px columns") << 7 << 0.0 << 620.0 << false << 620.0 << true;
        // 60 px are taken beside the columns: 10 * 120 + 60 = 1260 exceeds 800, so the content
        // keeps its minimum width and scrolls. Four columns need only 540 and stretch to 800.
        QTest::newRow("resources scroll") << 10 << 120.0 << 800.0 << true << 1260.0 << false;
        QTest::newRow("resources fit") << 4 << 120.0 << 800.0 << false << 800.0 << false;
        // Zero columns must not lead to a division by zero, nor count as narrow.
        QTest::newRow("no columns") << 0 << 120.0 << 400.0 << false << 400.0 << false;
    }
    void widths()
    {
        QFETCH(int, columns);
        QFETCH(qreal, minColumnWidth);
        QFETCH(qreal, available);
        const CalendarWidths w = CalendarWidths::fit(columns, minColumnWidth, available);
        QTEST(w.scrolls, "scrolls");
        QTEST(w.width, "width");
        QTEST(w.narrow, "narrow");
    }

    void placement_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("lane");
        QTest::addColumn<int>("laneCount");
        QTest::addColumn<qreal>("hourPx");
        QTest::addColumn<QRectF>("rect");
        // Column 120 px wide, grid from 09:00 to 21:00.
        QTest::newRow("single") << u"10:00"_s << u"11:00"_s << 0 << 1 << 64.0 << QRectF(4, 76 + 1.5, 112, 61);
        // The 112 usable px split into two lanes of 56, so the second starts at 4 + 56 = 60. With
        // lanes side by side, 3 px of each are left as a gap, giving 53.
        QTest::newRow("second of two lanes") << u"10:00"_s << u"11:00"_s << 1 << 2 << 64.0 << QRectF(60, 77.5, 53, 61);
        QTest::newRow("30 minutes at 64 px") << u"10:00"_s << u"10:30"_s << 0 << 1 << 64.0 << QRectF(4, 77.5, 112, 29);
        // Ten minutes at 64 px an hour are about 10.7 px, less 3 px of vertical gap, so the
        // minimum of 20 decides.
        QTest::newRow("5 minutes drawn as 10, at least 20 high")
            << u"10:00"_s << u"10:05"_s << 0 << 1 << 64.0 << QRectF(4, 77.5, 112, 20);
        QTest::newRow("starts before the grid") << u"08:00"_s << u"10:00"_s << 0 << 1 << 60.0 << QRectF(4, 13.5, 112, 57);
        // The booking runs to minute 1500 but the grid ends at 1260, so only 20:00 to 21:00 is
        // drawn: 60 - 3 = 57 px high, 11 hours down.
        QTest::newRow("past midnight cut at the end")
            << u"20:00"_s << u"01:00"_s << 0 << 1 << 60.0 << QRectF(4, 12 + 660 + 1.5, 112, 57);
    }
    void placement()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, lane);
        QFETCH(int, laneCount);
        QFETCH(qreal, hourPx);
        QFETCH(QRectF, rect);
        // Lane and count are set by hand instead of coming from layoutLanes, so a failing row
        // points at the placement.
        const PlacedBooking placed{0, lane, laneCount};
        QCOMPARE(placeBooking(at(from, to), placed, 120, CalendarScale{540, 1260, hourPx}), rect);
    }

    // Bookings side by side in a week column turn into compact tiles once a lane is too narrow
    // for a name line; the tile's height decides how many of its three lines show.
    void compactTiles_data()
    {
        QTest::addColumn<int>("laneCount");
        QTest::addColumn<qreal>("columnWidth");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("lines");
        // A week at 1100 px has columns about 107 px wide, at 1600 px about 175.
        QTest::newRow("alone in a week column") << 1 << 107.0 << u"11:00"_s << false << 3;
        QTest::newRow("two lanes at 1100") << 2 << 107.0 << u"11:00"_s << true << 3;
        // The lane is (175 - 8) / 2 - 3 = 80.5 px wide, enough for a name. Three lanes leave about
        // 52.7 px, which is compact.
        QTest::newRow("two lanes at 1600") << 2 << 175.0 << u"11:00"_s << false << 3;
        QTest::newRow("three lanes at 1600") << 3 << 175.0 << u"11:00"_s << true << 3;
        QTest::newRow("half an hour") << 2 << 107.0 << u"10:30"_s << true << 1;
        // 45 minutes are 48 - 3 = 45 px high and hold two lines; half an hour has 29 px and holds
        // one.
        QTest::newRow("45 minutes") << 2 << 107.0 << u"10:45"_s << true << 2;
    }
    void compactTiles()
    {
        QFETCH(int, laneCount);
        QFETCH(qreal, columnWidth);
        QFETCH(QString, to);
        const QRectF r = placeBooking(at(u"10:00"_s, to), PlacedBooking{0, 0, laneCount}, columnWidth,
                                      CalendarScale{540, 1260, 64});
        QTEST(isCompactBlock(r.width()), "compact");
        QTEST(compactTileLines(r.height()), "lines");
    }

    void shading_data()
    {
        QTest::addColumn<Ranges>("open");
        QTest::addColumn<Ranges>("shaded");
        QTest::newRow("two ranges") << Ranges{{600, 720}, {780, 1080}} << Ranges{{540, 600}, {720, 780}, {1080, 1260}};
        // Open ranges merge before the gaps are taken: 600 to 760 becomes one stretch, leaving 760
        // to 780 as the only gap between openings.
        QTest::newRow("unsorted, overlapping and touching")
            << Ranges{{780, 1080}, {600, 700}, {650, 720}, {720, 760}} << Ranges{{540, 600}, {760, 780}, {1080, 1260}};
        QTest::newRow("open all day") << Ranges{{0, 1440}} << Ranges{};
        // An empty list means the hours are unknown, so nothing is shaded. Hours that lie wholly
        // outside the grid, as in the next row, shade all of it.
        QTest::newRow("no hours given") << Ranges{} << Ranges{};
        QTest::newRow("opens after the grid ends") << Ranges{{1300, 1400}} << Ranges{{540, 1260}};
    }
    void shading()
    {
        QFETCH(Ranges, open);
        QTEST(shadedStretches(open, 540, 1260), "shaded");
    }

    void closedStretches()
    {
        const CalendarBlock lunch{720, 780, u"店休"_s};
        QCOMPARE(lunch.tooltip(), u"店休（12:00–13:00）"_s);
        QCOMPARE(visibleSpan(lunch, 540, 1260), TimeRange({720, 780}));
        // Cut at the edges, with the tooltip keeping the block's own times.
        const CalendarBlock morning{480, 600, u"休假・進修"_s};
        QCOMPARE(visibleSpan(morning, 540, 1260), TimeRange({540, 600}));
        QCOMPARE(morning.tooltip(), u"休假・進修（08:00–10:00）"_s);
        // A block that only touches an edge of the grid has no visible part, and the result is
        // empty instead of a span of zero length.
        QVERIFY(!visibleSpan(CalendarBlock{420, 540, u"店休"_s}, 540, 1260));
        QVERIFY(!visibleSpan(CalendarBlock{1260, 1320, u"店休"_s}, 540, 1260));
    }

    void capacity_data()
    {
        QTest::addColumn<qint64>("peak");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<qreal>("fill");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("warning");
        QTest::newRow("4 of 5") << qint64(4) << qint64(5) << 0.8 << false << true;
        QTest::newRow("3 of 5") << qint64(3) << qint64(5) << 0.6 << false << false;
        QTest::newRow("5 of 5") << qint64(5) << qint64(5) << 1.0 << true << false;
        // The fill is capped at 1 when bookings exceed the capacity, and being full replaces the
        // warning.
        QTest::newRow("7 of 5") << qint64(7) << qint64(5) << 1.0 << true << false;
        // With a capacity of 0 the fill is 0 instead of a division by zero, yet the column still
        // counts as full.
        QTest::newRow("no capacity") << qint64(1) << qint64(0) << 0.0 << true << false;
    }
    void capacity()
    {
        QFETCH(qint64, peak);
        QFETCH(qint64, capacity);
        const CalendarCapacity c{peak, capacity};
        QTEST(c.fill(), "fill");
        QTEST(c.full(), "full");
        QTEST(c.warning(), "warning");
    }

    void scrollTarget()
    {
        CalendarColumn empty;
        QVERIFY(!autoScrollTarget({empty, empty}, std::nullopt));
        // A given minute is used with an hour of lead, 920 - 60, even when there are no bookings.
        QCOMPARE(autoScrollTarget({empty}, 920), 860);
        CalendarColumn a;
        a.bookings = {at(u"13:00"_s, u"14:00"_s)};
        CalendarColumn b;
        b.bookings = {at(u"11:15"_s, u"12:00"_s), at(u"16:00"_s, u"17:00"_s)};
        // Without a given minute, the earliest start across all columns decides, less 30 minutes;
        // the empty column is passed over.
        QCOMPARE(autoScrollTarget({empty, a, b}, std::nullopt), 11 * 60 + 15 - 30);
        // The given minute wins over the bookings: 600 - 60, not 645.
        QCOMPARE(autoScrollTarget({a, b}, 600), 540);
    }
};

QTEST_GUILESS_MAIN(TestCalendarLayout)
#include "tst_calendar_layout.moc"
