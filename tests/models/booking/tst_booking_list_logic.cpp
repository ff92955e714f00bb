// The booking list's decisions without a window: filter, sort, ranges, day bands, columns and the
// CSV file of an export.
#include "models/booking/booking_list_logic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>

using namespace tovalia;

using namespace Qt::StringLiterals;

namespace {

// Midnight, marked as UTC whatever the machine's time zone. The tests use such values both as
// calendar days and as Taipei wall-clock times, which booking() turns into real instants.
QDateTime date(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// A booking starting at the Taipei wall-clock time given.
Booking booking(qint64 id, const QDateTime &taipeiStart, qint64 quantity = 1, const QString &status = u"confirmed"_s)
{
    Booking b;
    b.id = id;
    // Taipei is eight hours ahead of UTC. Midnight on 12 March there is stored as 16:00 UTC on 11
    // March, so code that took the day from the stored instant would be one day off for early
    // bookings.
    b.startAt = taipeiStart.addSecs(-8 * 3600);
    b.endAt = b.startAt.addSecs(3600);
    b.quantity = quantity;
    b.status = status;
    return b;
}

// Keeps the order of the list, so one comparison checks both which bookings are left and how they
// are sorted.
QList<qint64> idsOf(const QList<Booking> &list)
{
    QList<qint64> out;
    for (const Booking &b : list)
        out << b.id;
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty. That cannot pass for a good export, since the
    // expected bytes below start with the byte order mark.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each slot builds its own bookings, so no test depends on another. Slots ending in _data supply
// rows to the slot of the same name without the suffix.
class TestBookingListLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchMatchesTextAndPhoneDigits_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("passes");
        // A search of nothing but spaces is trimmed to empty and lets the booking through.
        QTest::newRow("empty") << u"  "_s << true;
        QTest::newRow("phone text") << u"0912"_s << true;
        // The phone is stored as 0912-345-678, so 912345 is not part of its text; it is found only
        // once both sides are reduced to digits.
        QTest::newRow("phone digits without separators") << u"912345"_s << true;
        // The digits 91 do occur in the phone number, but two are too few for the digit search,
        // and the text "9 1" occurs nowhere.
        QTest::newRow("two digits only") << u"9 1"_s << false;
        QTest::newRow("full-width digits are no digits") << u"９１２３４５"_s << false;
        QTest::newRow("name, any case, trimmed") << u"  amy "_s << true;
        QTest::newRow("code") << u"bk-7"_s << true;
        QTest::newRow("service label with variant") << u"長髮"_s << true;
        QTest::newRow("resource") << u"小美"_s << true;
        QTest::newRow("nothing") << u"xyz"_s << false;
    }

    void searchMatchesTextAndPhoneDigits()
    {
        QFETCH(QString, search);
        QFETCH(bool, passes);
        Booking b = booking(1, date(2025, 3, 12));
        b.phone = u"0912-345-678"_s;
        b.customerName = u"Amy Wu"_s;
        b.code = u"BK-7"_s;
        b.serviceName = u"剪髮"_s;
        // 長髮 appears only as the name of the variant item, not in serviceName, so the row
        // searching for it proves that the label built from the items is searched as well.
        b.items = {BookingItem{u"service"_s, 1, u"剪髮"_s, 60, 500}, BookingItem{u"variant"_s, 2, u"長髮"_s, 30, 200}};
        b.resourceName = u"小美"_s;
        // The first member holds the chosen statuses; left empty it lets every status pass, so the
        // search text alone decides here.
        const BookingListFilter filter{{}, search};
        QCOMPARE(filter.passes(b), passes);
    }

    void statusFilterTakesAnyChosenStatus()
    {
        const QList<Booking> loaded{booking(1, date(2025, 3, 12), 1, u"pending"_s),
                                    booking(2, date(2025, 3, 13), 1, u"confirmed"_s),
                                    booking(3, date(2025, 3, 14), 1, u"cancelled"_s)};
        // No chosen status means no restriction, not an empty result. Several chosen ones are
        // alternatives: pending or confirmed keeps 1 and 2.
        QCOMPARE(idsOf(filterAndSort(loaded, {}, {})), (QList<qint64>{1, 2, 3}));
        QCOMPARE(idsOf(filterAndSort(loaded, {{u"pending"_s, u"confirmed"_s}, {}}, {})), (QList<qint64>{1, 2}));
        // A list that is not there at all gives an empty result, so callers need no separate check
        // before filtering.
        QVERIFY(filterAndSort(std::nullopt, {}, {}).isEmpty());
    }

    void sortByColumnWithStartTieBreak()
    {
        // Bookings 1 and 3 are equal in quantity and differ in start, 9:00 and 10:00. Booking 2,
        // at 11:00 with quantity 4, stands between them so that the loaded order is not already
        // the sorted one.
        const QList<Booking> loaded{booking(1, date(2025, 3, 12).addSecs(9 * 3600), 2),
                                    booking(2, date(2025, 3, 12).addSecs(11 * 3600), 4),
                                    booking(3, date(2025, 3, 12).addSecs(10 * 3600), 2)};
        QCOMPARE(idsOf(filterAndSort(loaded, {}, {SortCol::quantity, true})), (QList<qint64>{1, 3, 2}));
        // Descending reverses the tie-break too: among equal parties the later start comes first.
        QCOMPARE(idsOf(filterAndSort(loaded, {}, {SortCol::quantity, false})), (QList<qint64>{2, 3, 1}));
        QCOMPARE(idsOf(filterAndSort(loaded, {}, {SortCol::time, false})), (QList<qint64>{2, 3, 1}));
    }

    void textAndStatusComparisons()
    {
        // Both bookings start at the same moment, so the start time cannot decide and the result
        // must come from the compared column.
        Booking upper = booking(1, date(2025, 3, 12));
        Booking lower = booking(2, date(2025, 3, 12));
        upper.customerName = u"Zed"_s;
        lower.customerName = u"amy"_s;
        // By character code: upper case before lower case.
        QVERIFY(compareBookings(upper, lower, SortCol::customer) < 0);
        // As text, "something_new" would come after "held". It comes first, so statuses are
        // compared by rank and not by spelling, with an unknown one ahead of held.
        upper.status = u"something_new"_s;
        lower.status = u"held"_s;
        QVERIFY(compareBookings(upper, lower, SortCol::status) < 0);
        lower.status = u"no_show"_s;
        upper.status = u"expired"_s;
        QVERIFY(compareBookings(upper, lower, SortCol::status) < 0);
    }

    void tappingTheSortedColumnFlips()
    {
        BookingSort sort;
        sort = sort.toggled(SortCol::quantity);
        // A newly chosen column starts ascending; choosing it again only turns the direction
        // round.
        QCOMPARE(sort.column, SortCol::quantity);
        QVERIFY(sort.ascending);
        sort = sort.toggled(SortCol::quantity);
        QVERIFY(!sort.ascending);
        sort = sort.toggled(SortCol::quantity);
        QVERIFY(sort.ascending);
        // The first call turns quantity to descending, and the second must not carry that
        // direction over to the customer column.
        sort = sort.toggled(SortCol::quantity).toggled(SortCol::customer);
        QCOMPARE(sort.column, SortCol::customer);
        QVERIFY(sort.ascending);
    }

    void heldChipOnlyWhileSomeBookingIsHeld()
    {
        QHash<QString, int> counts{{u"confirmed"_s, 2}};
        QVERIFY(!chipStatuses(counts).contains(u"held"_s));
        // Held is the only status left out. The others keep their chips even with no bookings
        // counted, as the map here mentions confirmed alone.
        QCOMPARE(chipStatuses(counts).size(), bookingStatusOrder().size() - 1);
        counts[u"held"_s] = 1;
        QCOMPARE(chipStatuses(counts), bookingStatusOrder());
    }

    void quickRanges_data()
    {
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<int>("which");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("days");
        const QDateTime wed = date(2025, 3, 12);
        QTest::newRow("today") << wed << int(QuickRange::today) << wed << wed << qint64(1);
        // 12 March 2025 is a Wednesday, so the week runs from Monday the 10th to Sunday the 16th.
        QTest::newRow("this week") << wed << int(QuickRange::thisWeek) << date(2025, 3, 10) << date(2025, 3, 16)
                                   << qint64(7);
        // Both ends belong to a range, so today plus 14 further days makes 15. Likewise the past
        // 30 days span 31: 10 to 28 February is 19 days, and 1 to 12 March adds 12.
        QTest::newRow("14 days") << wed << int(QuickRange::next14Days) << wed << date(2025, 3, 26) << qint64(15);
        QTest::newRow("leap February") << date(2028, 2, 10) << int(QuickRange::thisMonth) << date(2028, 2, 1)
                                       << date(2028, 2, 29) << qint64(29);
        QTest::newRow("past 30 days") << wed << int(QuickRange::past30Days) << date(2025, 2, 10) << wed << qint64(31);
    }

    void quickRanges()
    {
        QFETCH(QDateTime, today);
        QFETCH(int, which);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(qint64, days);
        // The enum travels through the table as an int and is turned back here.
        const BookingRange r = quickRange(QuickRange(which), today);
        QCOMPARE(r.start, start);
        QCOMPARE(r.end, end);
        QCOMPARE(rangeDays(r), days);
    }

    void dayBandsAndTallies()
    {
        const QDateTime d1 = date(2025, 3, 12);
        const QDateTime d2 = date(2025, 3, 13);
        // An item is a day and an index into the list, where -1 stands for the day's band. The two
        // bookings on the 13th share one band, and a new band comes only where the day changes, so
        // the list has to be sorted by time beforehand.
        QList<Booking> list{booking(1, d2.addSecs(15 * 3600)), booking(2, d2.addSecs(10 * 3600)),
                            booking(3, d1.addSecs(23 * 3600 + 30 * 60))};
        // Descending by time: each band before the first booking of its day.
        QCOMPARE(bookingListItems(list, true),
                 (QList<BookingListItem>{{d2, -1}, {d2, 0}, {d2, 1}, {d1, -1}, {d1, 2}}));
        // Without bands the same rows remain, each still carrying its day.
        QCOMPARE(bookingListItems(list, false), (QList<BookingListItem>{{d2, 0}, {d2, 1}, {d1, 2}}));

        // The cancelled booking counts neither as a booking nor towards people, which leaves 2
        // bookings and 1 + 3 = 4 people. An expired one is ignored in the same way.
        const QList<Booking> day{booking(1, d1.addSecs(9 * 3600), 1), booking(2, d1.addSecs(10 * 3600), 3),
                                 booking(3, d1.addSecs(11 * 3600), 5, u"cancelled"_s)};
        const DayTally t = dayTally(day, d1);
        QCOMPARE(t.bookings, 2);
        QCOMPARE(t.people, 4);
        const DayTally none = dayTally({booking(4, d1, 5, u"expired"_s)}, d1);
        QCOMPARE(none.bookings, 0);
        QCOMPARE(none.people, 0);

        // Quantities a reply claims beyond any booking read as 1 and do not overflow the tally.
        QList<Booking> claimed;
        // 4611686018427387904 is 2^62, so two of them would add up to 2^63, one more than qint64
        // can hold. Each reads as 1, and the tally becomes 1 + 1 + 3 = 5.
        for (const char *quantity : {"4611686018427387904", "4611686018427387904", "3"}) {
            Booking b = Booking::fromJson(*parseJson(R"({"status":"confirmed","quantity":)" + QByteArray(quantity) + "}"));
            // This sets the instant directly, without the shift made in booking(): 01:00 UTC is
            // 09:00 in Taipei, still on the same day.
            b.startAt = d1.addSecs(3600);
            claimed.append(b);
        }
        const DayTally read = dayTally(claimed, d1);
        QCOMPARE(read.bookings, 3);
        QCOMPARE(read.people, 5);
        // Quantities set in code bypass the limit applied when reading JSON, so the tally itself
        // must stop at the maximum. Both bookings start at Taipei midnight, which is the day
        // before in UTC, so this also shows that days are counted in Taipei time.
        QCOMPARE(dayTally({booking(5, d1, LLONG_MAX), booking(6, d1, LLONG_MAX)}, d1).people, LLONG_MAX);
    }

    void columnsByWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("source");
        // As the window narrows, the phone column goes first, somewhere between 900 and 800, and
        // the source column next, between 800 and 700.
        QTest::newRow("700") << 700.0 << false << false;
        QTest::newRow("800") << 800.0 << false << true;
        QTest::newRow("900") << 900.0 << true << true;
    }

    void columnsByWidth()
    {
        QFETCH(qreal, width);
        QFETCH(bool, phone);
        QFETCH(bool, source);
        QList<SortCol> cols;
        for (const BookingColumn &c : bookingColumns(width, SortCol::time))
            cols << c.col;
        QCOMPARE(cols.contains(SortCol::phone), phone);
        QCOMPARE(cols.contains(SortCol::source), source);
        // The widths must fill the inner width exactly, leaving neither a gap nor an overhang.
        // That holds only while there is room for the least widths; the next test covers the case
        // where there is not.
        const QList<qreal> widths = columnWidths(bookingColumns(width, SortCol::time), width - 20);
        qreal sum = 0;
        for (qreal w : widths)
            sum += w;
        QCOMPARE(sum, width - 20);
    }

    // Least widths: a fixed column grows to its least width, a flexible one whose share is too
    // small takes its least width and the others share the rest; too little room adds up to more.
    void columnWidthsHonourLeastWidths_data()
    {
        using Cols = QList<BookingColumn>;
        using Widths = QList<qreal>;
        // A column is given as its key, its flexible share, its fixed width and, optionally, its
        // least width. A share of 0 marks a fixed column.
        QTest::addColumn<Cols>("columns");
        QTest::addColumn<qreal>("inner");
        QTest::addColumn<Widths>("widths");
        // The fixed 64 is taken off first, and the remaining 400 is divided 1 to 3.
        QTest::newRow("no least widths") << Cols{{SortCol::time, 1, 0}, {SortCol::customer, 3, 0}, {SortCol::quantity, 0, 64}}
                                         << 464.0 << Widths{100, 300, 64};
        QTest::newRow("fixed grows") << Cols{{SortCol::time, 1, 0}, {SortCol::quantity, 0, 64, 70}} << 400.0
                                     << Widths{330, 70};
        // A plain 1 to 3 split would give the time column 100, below its least width of 150. It
        // takes 150, and the customer column gets the remaining 250.
        QTest::newRow("flexible takes its least") << Cols{{SortCol::time, 1, 0, 150}, {SortCol::customer, 3, 0}}
                                                  << 400.0 << Widths{150, 250};
        // The customer's first share (100) is enough; after the time column took 120 it is not.
        QTest::newRow("a second round") << Cols{{SortCol::time, 1, 0, 120}, {SortCol::customer, 2, 0, 100},
                                                {SortCol::service, 7, 0}}
                                        << 500.0 << Widths{120, 100, 280};
        // The least widths win over the available room: 120 + 130 = 250 although only 200 is
        // there.
        QTest::newRow("too little room") << Cols{{SortCol::time, 1, 0, 120}, {SortCol::status, 0, 116, 130}} << 200.0
                                         << Widths{120, 130};
    }

    void columnWidthsHonourLeastWidths()
    {
        QFETCH(QList<BookingColumn>, columns);
        QFETCH(qreal, inner);
        QFETCH(QList<qreal>, widths);
        QCOMPARE(columnWidths(columns, inner), widths);
    }

    // The file starts with exactly one mark and the clipboard gets none, however many the text
    // starts with; a mark inside the text is part of it.
    void byteOrderMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("clipboard");
        // U+FEFF is written in UTF-8 as the three bytes EF BB BF, which begin each expected file.
        const QChar mark(0xFEFF);
        QTest::newRow("none") << u"a,b\n"_s << QByteArray("\xEF\xBB\xBF" "a,b\n") << u"a,b\n"_s;
        QTest::newRow("one") << mark + u"a,b\n"_s << QByteArray("\xEF\xBB\xBF" "a,b\n") << u"a,b\n"_s;
        QTest::newRow("three") << QString(3, mark) + u"a,b\n"_s << QByteArray("\xEF\xBB\xBF" "a,b\n") << u"a,b\n"_s;
        // Text made up of marks alone still gives a file with one mark, and an empty clipboard.
        QTest::newRow("only marks") << QString(2, mark) << QByteArray("\xEF\xBB\xBF") << QString();
        // The literal is split before the b because a hex escape takes in all hex digits that
        // follow; joined, \xBF and b would be read as one number.
        QTest::newRow("inside the text") << u"a"_s + mark + u"b"_s << QByteArray("\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b")
                                         << u"a"_s + mark + u"b"_s;
    }
    void byteOrderMarks()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, file);
        QFETCH(QString, clipboard);
        QCOMPARE(csvFileBytes(text), file);
        QCOMPARE(withoutByteOrderMark(text), clipboard);
    }

    void exportFileNamesAndByteOrderMark()
    {
        // The folder and the exports in it are deleted when this object goes out of scope, so each
        // run starts with unused file names.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDateTime day = date(2025, 3, 14);
        const NewFileResult first = writeBookingsCsv(dir.path(), u"id,名稱\n1,咖啡\n"_s, day);
        QCOMPARE(QFileInfo(first.path).fileName(), u"bookings-20250314.csv"_s);
        QCOMPARE(readAll(first.path), QByteArray("\xEF\xBB\xBF" "id,\xE5\x90\x8D\xE7\xA8\xB1\n1,\xE5\x92\x96\xE5\x95\xA1\n"));
        // An export on the same day takes the next free number and does not overwrite the earlier
        // file. The text brings its own mark this time, and the file still has just one.
        const NewFileResult second = writeBookingsCsv(dir.path(), QChar(0xFEFF) + u"a,b\n"_s, day);
        QCOMPARE(QFileInfo(second.path).fileName(), u"bookings-20250314-2.csv"_s);
        QCOMPARE(readAll(second.path), QByteArray("\xEF\xBB\xBF" "a,b\n"));
        QCOMPARE(QFileInfo(writeBookingsCsv(dir.path(), u"x"_s, day).path).fileName(), u"bookings-20250314-3.csv"_s);

        // A folder that cannot be made (a file stands in its way) fails the write.
        QFile blocker(dir.filePath(u"blocked"_s));
        // Opening for writing creates the empty file that now occupies the folder's name. No
        // folder can be made there, whatever rights the test runs with, which makes the failure
        // dependable.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const NewFileResult failed = writeBookingsCsv(dir.filePath(u"blocked"_s), u"x"_s, day);
        // The failure is reported in the result, so a caller has to look at error before using
        // path.
        QVERIFY(failed.error);
        QCOMPARE(withoutByteOrderMark(QChar(0xFEFF) + u"a"_s), u"a"_s);
    }
};

// Needs no display, as the logic under test works without widgets. The moc include must follow the
// class, since the generated code refers to its full definition.
QTEST_GUILESS_MAIN(TestBookingListLogic)
#include "tst_booking_list_logic.moc"
