// The booking list's body model: a new list is merged into the rows shown by booking id and band
// day, so that a view hears of exactly the rows that came, went or changed.
#include "widgets/booking/booking_list_table.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <functional>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

Booking booking(qint64 id, int day, int hour, int minute = 0, const QString &status = u"confirmed"_s)
{
    Booking b;
    b.id = id;
    b.customerName = u"顧客 %1"_s.arg(id);
    // Taipei wall-clock times of March 2025.
    b.startAt = QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::UTC).addSecs(-8 * 3600);
    b.endAt = b.startAt.addSecs(3600);
    b.status = status;
    return b;
}

// Two bookings on the 12th, one on the 13th: a band, A, B, a band, C.
QList<Booking> base() { return {booking(1, 12, 10), booking(2, 12, 11), booking(3, 13, 10)}; }

// What each row shows, to compare with a model that was given the list afresh.
QStringList rowsOf(const BookingListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (const Booking *b = model.bookingAt(row)) {
            out << u"%1 %2 %3"_s.arg(b->id).arg(b->status, b->note);
        } else {
            const DayTally t = model.tallyAt(row);
            out << model.index(row).data(BookingListModel::DayRole).toDateTime().date().toString(Qt::ISODate) +
                    u" %1/%2"_s.arg(t.bookings).arg(t.people);
        }
    }
    return out;
}

// The row signals of a model, in the order sent.
class SignalLog {
public:
    explicit SignalLog(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &a, const QModelIndex &b) { log << u"changed %1-%2"_s.arg(a.row()).arg(b.row()); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex &, int a, int b) { log << u"inserted %1-%2"_s.arg(a).arg(b); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex &, int a, int b) { log << u"removed %1-%2"_s.arg(a).arg(b); });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &m_context, [this] { log << u"moved"_s; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_context, [this] { log << u"layout"_s; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, [this] { log << u"reset"_s; });
    }
    QStringList log;

private:
    QObject m_context;
};

using Change = std::function<void(QList<Booking> &)>;

} // namespace


class TestBookingListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mergesByBookingAndDay_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("byDay");
        QTest::addColumn<QStringList>("expected");
        const auto rows = [](std::initializer_list<const char *> list) {
            QStringList out;
            for (const char *s : list)
                out << QString::fromLatin1(s);
            return out;
        };
        QTest::newRow("nothing changed") << Change([](QList<Booking> &) {}) << true << QStringList();
        QTest::newRow("status: the row and its day's tally")
            << Change([](QList<Booking> &l) { l[1].status = u"cancelled"_s; }) << true
            << rows({"changed 0-0", "changed 2-2"});
        QTest::newRow("note: the row alone") << Change([](QList<Booking> &l) { l[2].note = u"靠窗"_s; }) << true
                                              << rows({"changed 4-4"});
        QTest::newRow("a booking on a day shown")
            << Change([](QList<Booking> &l) { l.insert(2, booking(4, 12, 12)); }) << true
            << rows({"inserted 3-3", "changed 0-0"});
        QTest::newRow("a booking on a new day") << Change([](QList<Booking> &l) { l.append(booking(5, 14, 9)); }) << true
                                                 << rows({"inserted 5-6"});
        QTest::newRow("a day's only booking gone") << Change([](QList<Booking> &l) { l.removeLast(); }) << true
                                                    << rows({"removed 3-4"});
        QTest::newRow("a booking moved later")
            << Change([](QList<Booking> &l) {
                   l[0].startAt = l[0].startAt.addSecs(90 * 60);
                   std::swap(l[0], l[1]);
               })
            << true << rows({"removed 1-1", "inserted 2-2"});
        QTest::newRow("a filter leaves one day") << Change([](QList<Booking> &l) { l = {l[2]}; }) << true
                                                  << rows({"removed 0-2"});
        QTest::newRow("no bands: a filter leaves one")
            << Change([](QList<Booking> &l) { l = {l[1]}; }) << false << rows({"removed 2-2", "removed 0-0"});
        QTest::newRow("a new order starts over")
            << Change([](QList<Booking> &l) { std::reverse(l.begin(), l.end()); }) << false << rows({"reset"});
        QTest::newRow("repeated ids start over") << Change([](QList<Booking> &l) { l.append(l[0]); }) << true
                                                  << rows({"reset"});
    }

    // The rows a merge leaves are those of a model given the list afresh, and the view hears of
    // exactly the rows that came, went or changed.
    void mergesByBookingAndDay()
    {
        QFETCH(Change, change);
        QFETCH(bool, byDay);
        QFETCH(QStringList, expected);
        BookingListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setBookings(base(), byDay);
        QList<Booking> next = base(); // copies read anew: equal records, not the same objects
        change(next);
        SignalLog log(&model);
        model.setBookings(next, byDay);
        QCOMPARE(log.log, expected);

        BookingListModel fresh;
        fresh.setBookings(next, byDay);
        QCOMPARE(rowsOf(model), rowsOf(fresh));
        for (int row = 0; row < model.rowCount(); ++row)
            if (const Booking *b = model.bookingAt(row))
                QVERIFY(b >= model.bookings().constData() && b < model.bookings().constData() + model.bookings().size());
    }

    // From nothing to rows and back: inserts and removals, never a reset.
    void fromEmptyAndBack()
    {
        BookingListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SignalLog log(&model);
        model.setBookings({}, true);
        QCOMPARE(log.log, QStringList());
        model.setBookings(base(), true);
        QCOMPARE(log.log, QStringList{u"inserted 0-4"_s});
        QCOMPARE(model.tallyAt(0).bookings, 2);
        model.setBookings({}, true);
        QCOMPARE(log.log, (QStringList{u"inserted 0-4"_s, u"removed 0-4"_s}));
    }
};

QTEST_MAIN(TestBookingListModel)
#include "tst_booking_list_model.moc"
