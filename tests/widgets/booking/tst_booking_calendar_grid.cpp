// The calendar time grid and its booking block: geometry on screen, the automatic scroll, taps,
// the hour labels around the now marker, what a block shows at each height, and pictures of a
// week and a day in both themes (under "screenshots/booking_calendar_grid" beside this test).
#include "manual_clock.h"
#include "screenshot_check.h"
#include "theme/app_theme.h"
#include "theme/booking_tone.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_block.h"
#include "widgets/booking/booking_calendar_grid.h"

#include <QScrollBar>
#include <QPainter>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Monday of the shown week; "today" is its Wednesday.
const QDateTime kMonday(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC);
// Column dates are midnight UTC and stand for a calendar day, whereas booking times are real
// instants from taipeiAt(). Midnight UTC is 08:00 in Taipei, so the two must not be mixed.
const QDateTime kToday = kMonday.addDays(2);

// The instant of a Taipei wall-clock time on a day of the week.
QDateTime taipeiAt(int dayOffset, const QString &time)
{
    // Taipei is UTC+8, hence the 480 minutes taken off. For day 2 at "15:20" parseHm() gives 920,
    // 920 - 480 = 440 minutes, and the result is 07:20 UTC on 12 March. A time before 08:00 gives
    // a negative offset and falls on the previous UTC day, which is still the right instant. The
    // parse result is dereferenced unchecked, so `time` must be well formed.
    return kMonday.addDays(dayOffset).addSecs(qint64(*parseHm(time) - 480) * 60);
}

// Both ends are placed on the same `day`, so a booking made here cannot run past midnight. The
// defaults give a confirmed booking for one person; tests change the optional fields on the
// returned value.
Booking booking(qint64 id, int day, const QString &from, const QString &to, const QString &name,
                const QString &status = u"confirmed"_s, qint64 quantity = 1)
{
    Booking b;
    b.id = id;
    b.code = u"BK%1"_s.arg(id);
    b.serviceName = u"剪髮"_s;
    b.resourceName = u"小美"_s;
    b.customerName = name;
    b.status = status;
    b.quantity = quantity;
    b.startAt = taipeiAt(day, from);
    b.endAt = taipeiAt(day, to);
    return b;
}

// The columns carry one case or more each, and the tests address them by index: 0 a lone booking,
// 1 a closed day, 2 today with overlaps, 3 a lunch closure and full capacity, 4 low capacity, 5
// and 6 empty. Moving a case to another day breaks the tests that name its index or booking id.
QList<CalendarColumn> sampleWeek()
{
    static const QStringList days{u"週一"_s, u"週二"_s, u"週三"_s, u"週四"_s, u"週五"_s, u"週六"_s, u"週日"_s};
    QList<CalendarColumn> columns;
    for (int d = 0; d < 7; ++d) {
        CalendarColumn c;
        c.date = kMonday.addDays(d);
        c.title = days[d];
        c.dayNumber = QString::number(c.date.date().day());
        // Ranges are minutes of the Taipei day: 600 to 720 is 10:00 to 12:00 and 780 to 1080 is
        // 13:00 to 18:00, which leaves a lunch gap.
        c.openRanges = {{600, 720}, {780, 1080}};
        c.countLabel = u"沒有預約"_s;
        columns.append(c);
    }
    columns[0].bookings = {booking(1, 0, u"10:00"_s, u"11:00"_s, u"陳大文"_s)};
    columns[0].countLabel = u"1 筆"_s;
    columns[1].closedLabel = u"店休・年假"_s;
    // Booking 3 overlaps both 2 and 4, while 2 ends exactly when 4 starts at 11:00. Two lanes are
    // therefore enough for the three, and verticalScaleAndBlockWidths() relies on that. The markup
    // in the name of booking 4 puts text that looks like HTML into the pictures.
    columns[2].bookings = {booking(2, 2, u"10:00"_s, u"11:00"_s, u"王小明"_s),
                           booking(3, 2, u"10:30"_s, u"11:30"_s, {}, u"held"_s, 3),
                           booking(4, 2, u"11:00"_s, u"12:00"_s, u"林<b>怡</b>君"_s, u"pending"_s),
                           booking(5, 2, u"14:00"_s, u"14:30"_s, u"張三"_s, u"cancelled"_s),
                           booking(6, 2, u"16:00"_s, u"18:00"_s, u"李四"_s, u"checked_in"_s)};
    columns[2].bookings[0].customerConfirmedAt = taipeiAt(1, u"09:00"_s);
    // The labels are plain text and are not computed from the bookings, so they have to be kept in
    // step by hand: five bookings, and 1 + 3 + 1 + 1 + 1 = 7 people.
    columns[2].countLabel = u"5 筆・7 位"_s;
    // The first number is the places taken, the second the places there are. Columns 2, 3 and 4
    // hold 4, 5 and 1 of 5, one for each colour that capacityBarColour() expects.
    columns[2].capacity = CalendarCapacity{4, 5};
    columns[2].capacityTooltip = u"尖峰 4 / 5"_s;
    columns[3].blocks = {{720, 780, u"店休"_s}};
    columns[3].capacity = CalendarCapacity{5, 5};
    columns[4].capacity = CalendarCapacity{1, 5};
    return columns;
}

// Here the columns are resources on one date rather than days, so they share kToday and differ in
// title and colour. Today's date also makes the now marker appear, which autoScroll() needs.
QList<CalendarColumn> sampleDay()
{
    QList<CalendarColumn> columns;
    const QStringList names{u"小美"_s, u"阿傑"_s, u"包廂 A"_s};
    const QList<QColor> colors{QColor(0xE0, 0x5A, 0x47), QColor(0x3B, 0x82, 0xF6), QColor(0x10, 0xB9, 0x81)};
    for (int i = 0; i < names.size(); ++i) {
        CalendarColumn c;
        c.date = kToday;
        c.title = names[i];
        c.color = colors[i];
        c.openRanges = {{600, 1200}};
        columns.append(c);
    }
    // Bookings 11 and 12 start together but differ in length, so they share the width of the
    // column from 10:00 to 10:30. Booking 13 has no name and three people, which brings out the
    // placeholder text.
    columns[0].bookings = {booking(11, 2, u"10:00"_s, u"10:30"_s, u"王小明"_s),
                           booking(12, 2, u"10:00"_s, u"12:00"_s, u"陳大文"_s, u"held"_s),
                           booking(13, 2, u"13:00"_s, u"13:45"_s, {}, u"pending"_s, 3)};
    columns[1].blocks = {{720, 780, u"休假・午休"_s}};
    columns[1].bookings = {booking(14, 2, u"15:00"_s, u"17:00"_s, u"林怡君"_s, u"completed"_s)};
    // The last column has neither a colour nor opening hours, and its booking lasts ten minutes,
    // the shortest in the sample. At 64 px an hour that is under 11 px of height.
    CalendarColumn other;
    other.date = kToday;
    other.title = u"其他資源"_s;
    other.bookings = {booking(15, 2, u"11:00"_s, u"11:10"_s, u"趙六"_s, u"rejected"_s)};
    columns.append(other);
    return columns;
}

CalendarGridInputs weekInputs()
{
    CalendarGridInputs in;
    in.columns = sampleWeek();
    // The key decides whether setInputs() scrolls again: the same key keeps the user's position, a
    // new one starts over. autoScroll() checks both cases.
    in.scrollKey = u"week-2025-03-10"_s;
    in.hourHeight = 56;
    return in;
}

CalendarGridInputs dayInputs()
{
    CalendarGridInputs in;
    in.columns = sampleDay();
    in.scrollKey = u"day-2025-03-12"_s;
    in.hourHeight = 64;
    // With four columns this asks for 4 × 160 = 640 px beside the 60 px of hour labels, so any
    // grid narrower than 700 px has to scroll sideways.
    in.minColumnWidth = 160;
    return in;
}

// The value the vertical scroller should take to bring minute `m` 12 px below the top.
int scrollFor(const BookingCalendarGrid &grid, int minute)
{
    // The target is clamped to what the scroll bar can reach, because an early minute would give a
    // negative value and a late one would pass the maximum. It uses the grid's own scale, so it
    // must be called after the grid has its final size and inputs.
    return std::clamp(int(std::lround(grid.scale().y(minute) - 12)), 0, grid.verticalScrollBar()->maximum());
}

} // namespace

// The tests drive a real grid in a shown window with a clock that moves when they set it. Sizes
// are chosen so that the expected pixels can be worked out by hand, which ties these tests to the
// grid's fixed measures, such as the 60 px hour column and the 12 px above the first hour.
class TestBookingCalendarGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Grids are built on this clock, so a later clock.set() changes the time that an existing grid
    // reads at its next refreshNow(). It is a member so that it outlives the grids, which are
    // locals of the test functions.
    ManualClock clock{taipeiAt(2, u"15:20"_s)};

    // Shows a grid of the given size and hands it to the caller, who owns it. QVERIFY returns from
    // a void function and cannot be used here, so a window that is not exposed in time is reported
    // as nullptr; callers must check that before using the grid.
    std::unique_ptr<BookingCalendarGrid> shown(CalendarGridInputs inputs, QSize size)
    {
        auto grid = std::make_unique<BookingCalendarGrid>(clock);
        grid->resize(size);
        grid->setInputs(std::move(inputs));
        grid->show();
        if (!QTest::qWaitForWindowExposed(grid.get()))
            return nullptr;
        // Events still waiting are handled here, so that callers read scroll positions and
        // geometry after the grid has settled.
        QCoreApplication::processEvents();
        return grid;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        // The theme is set by hand and no application style is installed, so colours depend on the
        // setDark() calls in the tests and not on the desktop's setting.
        options.installStyle = false;
        theme = std::make_unique<ThemeManager>(options);
    }

    // Qt Test runs this before each test function and each data row. It undoes what the last one
    // left in the shared clock and theme, such as the other week of autoScroll() or the dark rows
    // of screenshots().
    void init()
    {
        clock.set(taipeiAt(2, u"15:20"_s));
        theme->setDark(false, false);
    }

    void verticalScaleAndBlockWidths()
    {
        CalendarGridInputs in = weekInputs();
        in.startMinute = 540;
        in.endMinute = 1260;
        auto grid = std::make_unique<BookingCalendarGrid>(clock);
        grid->resize(900, 600);
        grid->setInputs(in);
        // The header's height is known once the inputs are set, so the grid is sized a second time
        // to leave exactly 1000 px for the body.
        grid->resize(900, int(std::ceil(grid->headerHeight())) + 1000);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // From 540 to 1260 is 12 hours. Of the 1000 px of body, 26 lie outside the hours, so an
        // hour gets 974 / 12, about 81.2 px. That is more than the 56 px asked for: the hours
        // stretch to fill a tall body, and no vertical scroll bar is needed.
        QCOMPARE(grid->hourPixels(), 974.0 / 12);
        QCOMPARE(grid->body()->height(), 1000);
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        // The hour labels take 60 px and the seven days share the rest: 840 / 7 = 120 px. Below, a
        // lone block is then 120 - 8 = 112 px wide, and one of two lanes is 112 / 2 - 3 = 53 px.
        QCOMPARE(grid->columnWidth(), (900.0 - 60) / 7);

        const qreal w = grid->columnWidth();
        for (const auto &block : grid->drawnBlocks()) {
            const qint64 id = grid->bookingOf(block).id;
            if (id == 1) // alone in its day
                QCOMPARE(block.rect.width(), w - 8);
            if (id >= 2 && id <= 4) // three overlapping in two lanes
                QCOMPARE(block.rect.width(), (w - 8) / 2 - 3);
            if (id == 5) // a 30-minute booking keeps to its half hour minus the gap below
                QCOMPARE(block.rect.height(), 974.0 / 12 / 2 - 3);
        }
    }

    void widthModes()
    {
        // Seven columns of 80 px: the narrow week header.
        auto week = shown(weekInputs(), QSize(620, 500));
        QVERIFY(week);
        QVERIFY(week->isNarrow());
        QVERIFY(!week->scrollsHorizontally());
        // At 1000 px a column has 940 / 7, about 134 px, which is enough for the ordinary header.
        // The same grid is resized, so the mode must follow the width without new inputs.
        week->resize(1000, 500);
        QVERIFY(!week->isNarrow());

        // Four resource columns of at least 160 px in 500 px scroll sideways, thumb always there.
        auto day = shown(dayInputs(), QSize(500, 500));
        QVERIFY(day);
        QVERIFY(day->scrollsHorizontally());
        QVERIFY(day->horizontalScrollBar()->isVisible());
        // The content is 700 px wide in a 500 px grid, which leaves 200 px to scroll. At 900 px
        // below, the four columns get 210 px each, more than their minimum, and the bar goes away.
        QCOMPARE(day->horizontalScrollBar()->maximum(), 4 * 160 + 60 - 500);
        day->resize(900, 500);
        QVERIFY(!day->scrollsHorizontally());
        QVERIFY(!day->horizontalScrollBar()->isVisible());
    }

    void autoScroll()
    {
        // Today's day view at 15:20: 14:20 comes to lie 12 px below the top.
        auto grid = shown(dayInputs(), QSize(900, 400));
        QVERIFY(grid);
        QVERIFY(grid->nowMarkerVisible());
        // Without room to scroll, scrollFor() would clamp to 0 and the comparison after it would
        // hold for a grid that does not scroll at all.
        QVERIFY(grid->verticalScrollBar()->maximum() > 0);
        QCOMPARE(grid->verticalScrollBar()->value(), scrollFor(*grid, 14 * 60 + 20));
        // The same value written out without the grid's scale: the day starts at 540, the first
        // hour lies 12 px down, and the 12 px of space above the target cancel that. 320 minutes
        // at 64 px an hour make 341.33, rounded to 341.
        QCOMPARE(grid->verticalScrollBar()->value(), int(std::lround(12 + (860 - 540) / 60.0 * 64 - 12)));

        // A rebuild of the same key keeps the user's position; a new key scrolls again.
        grid->verticalScrollBar()->setValue(0);
        grid->setInputs(dayInputs());
        QCoreApplication::processEvents();
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        CalendarGridInputs next = dayInputs();
        // The columns stay those of the day view and just the key changes, which shows that the
        // key alone triggers the new scroll.
        next.scrollKey = u"week-2025-03-10"_s;
        grid->setInputs(next);
        QCoreApplication::processEvents();
        QCOMPARE(grid->verticalScrollBar()->value(), scrollFor(*grid, 860));

        // Another week, today not in it: half an hour before its earliest booking; none: no scroll.
        clock.set(taipeiAt(20, u"15:20"_s));
        // Day 20 is 30 March, outside the shown week of 10 to 16 March. The earliest booking of
        // the week starts at 10:00, so the target is 9:30.
        auto other = shown(weekInputs(), QSize(900, 400));
        QVERIFY(other);
        QVERIFY(!other->nowMarkerVisible());
        QCOMPARE(other->verticalScrollBar()->value(), scrollFor(*other, 9 * 60 + 30));
        CalendarGridInputs empty = weekInputs();
        for (CalendarColumn &c : empty.columns)
            c.bookings.clear();
        auto quiet = shown(empty, QSize(900, 400));
        QVERIFY(quiet);
        QCOMPARE(quiet->verticalScrollBar()->value(), 0);
    }

    void hourLabelsNearNow_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("hidden");
        // At 60 px an hour one minute is one pixel, so the row names are distances from the 14:00
        // label. The rows place the limit between 12 and 15 px and try both sides of the hour.
        QTest::newRow("5 px away") << u"14:05"_s << true;
        QTest::newRow("15 px away") << u"14:15"_s << false;
        QTest::newRow("12 px before") << u"13:48"_s << true;
    }
    void hourLabelsNearNow()
    {
        QFETCH(QString, now);
        CalendarGridInputs in = dayInputs();
        in.hourHeight = 60;
        auto grid = shown(in, QSize(900, 300));
        QVERIFY(grid);
        QCOMPARE(grid->hourPixels(), 60.0);
        clock.set(taipeiAt(2, now));
        // The clock stands still and the timer fires every 30 seconds, so the test checks that the
        // timer is set up and then calls refreshNow() itself instead of waiting.
        QCOMPARE(grid->nowTimer()->interval(), 30'000);
        QVERIFY(grid->nowTimer()->isActive());
        grid->refreshNow();
        QCOMPARE(grid->now(), taipeiNow(clock));
        // Labels are counted from the first hour, 9:00, so index 5 is 14:00. Index 3 is 12:00, at
        // least 108 px from the marker in each row, and must stay visible.
        QTEST(grid->hourLabelHidden(5), "hidden"); // 14:00
        QVERIFY(!grid->hourLabelHidden(3));
    }

    void tapsAndTooltips()
    {
        QList<qint64> opened;
        QList<int> headerTaps;
        CalendarGridInputs in = weekInputs();
        // The callbacks write into locals by reference. Those are declared before the grid and so
        // are destroyed after it.
        in.onOpen = [&opened](const Booking &b) { opened.append(b.id); };
        in.columns[2].onHeaderTap = [&headerTaps] { headerTaps.append(2); };
        auto grid = shown(in, QSize(900, 600));
        QVERIFY(grid);

        // The iterator points into the grid's own list of blocks, so it may be used just until
        // setInputs() replaces the inputs at the end of the test.
        const auto first = std::find_if(grid->drawnBlocks().cbegin(), grid->drawnBlocks().cend(),
                                         [&](const auto &b) { return grid->bookingOf(b).id == 6; });
        QVERIFY(first != grid->drawnBlocks().cend());
        // Anywhere inside the block, also its empty lower part.
        const QPoint inside = first->rect.bottomRight().toPoint() - QPoint(4, 4);
        // Body coordinates include the scrolled-off part. The block is brought into view first,
        // with 20 px above it, so that the click lands on a visible point.
        grid->verticalScrollBar()->setValue(int(first->rect.top()) - 20);
        QCoreApplication::processEvents();
        QTest::mouseClick(grid->body(), Qt::LeftButton, {}, inside);
        QCOMPARE(opened, QList<qint64>{6});
        // Column 6 is Sunday, which has no bookings; 6.5 column widths is its middle. A click on
        // empty time must leave the list as it was.
        QTest::mouseClick(grid->body(), Qt::LeftButton, {}, QPoint(int(60 + grid->columnWidth() * 6.5), inside.y()));
        QCOMPARE(opened, QList<qint64>{6});

        const int x2 = int(60 + grid->columnWidth() * 2.5);
        QTest::mouseClick(grid->header(), Qt::LeftButton, {}, QPoint(x2, 10));
        QCOMPARE(headerTaps, QList<int>{2});
        // Monday was given no header callback, so its tap must do nothing, and it must not reach
        // the handler of another day.
        QTest::mouseClick(grid->header(), Qt::LeftButton, {}, QPoint(int(60 + grid->columnWidth() * 0.5), 10));
        QCOMPARE(headerTaps, QList<int>{2});

        // The lunch closure of Thursday has its tooltip; a closed day ignores its blocks.
        const qreal thursday = 60 + grid->columnWidth() * 3.5;
        // Minute 750 is 12:30, inside the closure from 720 to 780. Minute 800 is 13:20, after it,
        // and gives an empty text.
        QCOMPARE(grid->closureTooltipAt(QPointF(thursday, grid->scale().y(750))), u"店休（12:00–13:00）"_s);
        QCOMPARE(grid->closureTooltipAt(QPointF(thursday, grid->scale().y(800))), QString());
        CalendarGridInputs closed = weekInputs();
        closed.columns[3].closedLabel = u"店休"_s;
        grid->setInputs(closed);
        QCOMPARE(grid->closureTooltipAt(QPointF(thursday, grid->scale().y(750))), QString());
    }

    void capacityBarColour_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("role");
        QTest::newRow("4 of 5") << 2 << u"warning"_s;
        QTest::newRow("5 of 5") << 3 << u"error"_s;
        QTest::newRow("1 of 5") << 4 << u"primary"_s;
    }
    void capacityBarColour()
    {
        QFETCH(int, column);
        QFETCH(QString, role);
        auto grid = shown(weekInputs(), QSize(1000, 500));
        QVERIFY(grid);
        const QImage header = grid->header()->grab().toImage();
        // The bar starts 10 px inside its column, and the sample is taken 4 px further on. This
        // close to the left end even the bar filled to 1 of 5 shows its colour.
        const qreal left = 60 + grid->columnWidth() * column + 10;
        const QPoint bar(int(left + 4), int(grid->header()->height() - BookingCalendarGrid::kHeaderPad - 7));
        const AppTheme &t = currentTheme();
        const QColor expected = role == u"warning"_s ? t.tokens.warning : role == u"error"_s ? t.scheme.error
                                                                                             : t.scheme.primary;
        // The grabbed image is in device pixels while the point is in logical ones, hence the
        // factor on scaled screens. rgb() leaves alpha out of the comparison.
        QCOMPARE(header.pixelColor(bar * header.devicePixelRatio()).rgb(), expected.rgb());
    }

    void blockContent_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<qreal>("hourPx");
        QTest::addColumn<int>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("detailLines");
        // The rows walk up through the block heights. With the 3 px gap below a block they come to
        // about 29, 45, 61, 77 and 109 px: one joined line, then start and name apart, then the
        // full time range, and after that one and two detail lines.
        QTest::newRow("30 min at 64 px") << u"10:30"_s << 64.0 << int(BookingBlock::Content::line)
                                         << QStringList{u"10:00 王小明"_s} << 0;
        QTest::newRow("45 min at 64 px") << u"10:45"_s << 64.0 << int(BookingBlock::Content::startAndName)
                                         << QStringList{u"10:00"_s, u"王小明"_s} << 0;
        QTest::newRow("1 h at 64 px") << u"11:00"_s << 64.0 << int(BookingBlock::Content::full)
                                      << QStringList{u"10:00–11:00"_s, u"王小明"_s} << 0;
        QTest::newRow("75 min at 64 px") << u"11:15"_s << 64.0 << int(BookingBlock::Content::full)
                                         << QStringList{u"10:00–11:15"_s, u"王小明"_s} << 1;
        QTest::newRow("2 h at 56 px") << u"12:00"_s << 56.0 << int(BookingBlock::Content::full)
                                      << QStringList{u"10:00–12:00"_s, u"王小明"_s} << 2;
    }
    void blockContent()
    {
        QFETCH(QString, to);
        QFETCH(qreal, hourPx);
        const Booking b = booking(1, 2, u"10:00"_s, to, u"王小明"_s);
        // Going through placeBooking() gives the block the height the grid would give it, so the
        // rows can speak of minutes instead of pixels.
        const QRectF r = placeBooking(b, PlacedBooking{}, 120, CalendarScale{540, 1260, hourPx});
        const BookingBlock block(b, r.height());
        QTEST(int(block.content()), "content");
        QTEST(block.textLines(), "lines");
        QTEST(block.detailLines(), "detailLines");
    }

    // A block in a crowded lane shows the service, the start and the resource, as many lines as
    // it is high, instead of a name cut down to an ellipsis.
    void compactBlock_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("resource");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("an hour") << u"11:00"_s << true << QStringList{u"剪髮"_s, u"10:00"_s, u"小美"_s};
        QTest::newRow("no resource") << u"11:00"_s << false << QStringList{u"剪髮"_s, u"10:00"_s};
        QTest::newRow("45 minutes") << u"10:45"_s << true << QStringList{u"剪髮"_s, u"10:00"_s};
        QTest::newRow("half an hour") << u"10:30"_s << true << QStringList{u"剪髮"_s};
    }
    void compactBlock()
    {
        QFETCH(QString, to);
        QFETCH(bool, resource);
        Booking b = booking(1, 2, u"10:00"_s, to, u"王小明"_s);
        if (!resource)
            b.resourceName.clear();
        // The column is 107 px wide and shared by two lanes, so by the rule checked above the
        // block is (107 - 8) / 2 - 3 = 46.5 px wide.
        const QRectF r = placeBooking(b, PlacedBooking{0, 1, 2}, 107, CalendarScale{540, 1260, 64});
        const BookingBlock block(b, r.height(), r.width());
        QVERIFY(block.compact());
        QTEST(block.textLines(), "lines");
        QVERIFY(block.summaryHtml().contains(u"王小明"_s)); // the name is in the hover summary
        // Width alone decides here: at the same height, 112 px, the width of a lone block in a 120
        // px column, is not compact. Leaving the width out counts as wide enough, which is how the
        // other tests build their blocks.
        QVERIFY(!BookingBlock(b, r.height(), 112).compact());
        QVERIFY(!BookingBlock(b, r.height()).compact());

        // Drawn, its first line is the service, not an ellipsis: the tile holds ink in its first
        // line's band well past the accent bar.
        QImage image(QSize(int(r.width()) + 2, int(r.height()) + 2), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own scope so that it has finished before the pixels are
            // read.
            QPainter p(&image);
            block.paint(p, QRectF(QPointF(1, 1), r.size()), false, AppTheme::light());
        }
        // The background is sampled near the lower right corner, away from the text. The loop then
        // counts the pixels that differ from it in rows 6 to 17, starting at x = 12 so that the
        // accent bar is not counted as ink.
        const QColor fill = image.pixelColor(int(r.width()) - 4, int(r.height()) - 3);
        int ink = 0;
        for (int y = 6; y < 18; ++y)
            for (int x = 12; x < int(r.width()) - 4; ++x)
                ink += image.pixelColor(x, y) != fill ? 1 : 0;
        QVERIFY2(ink > 40, qPrintable(QString::number(ink)));
    }

    void blockLooks()
    {
        // An empty name gives the placeholder, a quantity above one is added to it, and a missing
        // resource leaves no separator behind in the detail text.
        Booking b = booking(1, 2, u"10:00"_s, u"11:00"_s, {}, u"pending"_s, 3);
        b.resourceName.clear();
        QCOMPARE(BookingBlock::nameOf(b), u"（未填姓名）・3 位"_s);
        QCOMPARE(BookingBlock::detailOf(b), u"剪髮"_s);

        const AppTheme &light = AppTheme::light();
        const AppTheme &dark = AppTheme::dark();
        const BookingBlock cancelled(booking(1, 2, u"10:00"_s, u"11:00"_s, u"張三"_s, u"cancelled"_s), 60);
        QVERIFY(cancelled.muted());
        QCOMPARE(cancelled.opacity(), 0.7);
        QVERIFY(!cancelled.hasShadow(light));
        const BookingBlock confirmed(booking(1, 2, u"10:00"_s, u"11:00"_s, u"張三"_s), 60);
        QCOMPARE(confirmed.opacity(), 1.0);
        QVERIFY(confirmed.hasShadow(light));
        QVERIFY(!confirmed.hasShadow(dark));
        const BookingBlock held(booking(1, 2, u"10:00"_s, u"11:00"_s, u"張三"_s, u"held"_s), 60);
        // A QColor stores alpha as an integer, so 0.7 does not come back exactly and is compared
        // with a tolerance.
        QVERIFY(qAbs(held.borderColor(light).alphaF() - 0.7) < 0.01);
        QVERIFY(held.borderColor(light).alphaF() > confirmed.borderColor(light).alphaF() * 2);
        QVERIFY(confirmed.borderColor(dark).alphaF() > confirmed.borderColor(light).alphaF());
    }

    void hoverSummary()
    {
        Booking b = booking(7, 2, u"10:00"_s, u"11:30"_s, u"林<b>怡</b>君"_s, u"confirmed"_s, 2);
        b.reportedDurationMin = 90;
        b.customerConfirmedAt = taipeiAt(1, u"20:00"_s);
        const QString html = BookingBlock(b, 80).summaryHtml();
        // The name comes from a customer and is escaped, so its own tags appear as text while
        // those of the summary stay markup. Date and times are in Taipei time: the stored start is
        // 02:00 UTC.
        QCOMPARE(html, u"<b>林&lt;b&gt;怡&lt;/b&gt;君・2 位</b><br>3/12（三） 10:00–11:30<br>剪髮・小美・2 位・1 小時 30 分"
                       "<br>已確認・BK7<br>✓ 顧客已確認會到"_s);
        // With the optional parts gone, their separators and lines must go too. The duration
        // disappears although start and end are still set, so it comes from reportedDurationMin; a
        // quantity of one is not mentioned.
        b.customerConfirmedAt.reset();
        b.reportedDurationMin.reset();
        b.resourceName.clear();
        b.quantity = 1;
        b.code.clear();
        QCOMPARE(BookingBlock(b, 80).summaryHtml(),
                 u"<b>林&lt;b&gt;怡&lt;/b&gt;君</b><br>3/12（三） 10:00–11:30<br>剪髮<br>已確認"_s);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("day");
        QTest::addColumn<bool>("dark");
        QTest::newRow("week-light") << false << false;
        QTest::newRow("week-dark") << false << true;
        QTest::newRow("day-light") << true << false;
        QTest::newRow("day-dark") << true << true;
    }
    void screenshots()
    {
        QFETCH(bool, day);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        clock.set(taipeiAt(2, u"15:20"_s));
        auto grid = shown(day ? dayInputs() : weekInputs(), day ? QSize(760, 720) : QSize(1000, 760));
        QVERIFY(grid);
        const QImage image = grid->grab().toImage();
        // An empty directory name means that no pictures are wanted. The grid is still drawn and
        // checked for being blank, so the test is useful without saving anything.
        const QString dir = screenshotDir(u"screenshots/booking_calendar_grid"_s);
        if (!dir.isEmpty())
            image.save(dir + u'/' + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s);
        QVERIFY(!looksBlank(image));
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc file included below is needed for its
// meta-object code. It must come after the class definition.
QTEST_MAIN(TestBookingCalendarGrid)
#include "tst_booking_calendar_grid.moc"
