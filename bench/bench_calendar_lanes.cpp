// Times the calendar's lane layout and block placement at the size of a busy shop: one day of 300
// bookings over 10 resource columns, and a week of 2,000 bookings over 7 day columns, with many
// overlaps. Each case runs a few times; the best time is printed (goals: 2 ms and 10 ms on one
// core).
//
//   bench_calendar_lanes
#include "models/booking/calendar_layout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

using namespace tovalia;

namespace {

// 00:00 Taipei on Monday 2025-03-10, as an instant.
const QDateTime kMonday(QDate(2025, 3, 9), QTime(16, 0), Qt::UTC);

QList<CalendarColumn> makeColumns(int columns, int bookings, int days, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<CalendarColumn> out(columns);
    for (int i = 0; i < bookings; ++i) {
        Booking b;
        b.id = i + 1;
        b.customerName = QStringLiteral("顧客 %1").arg(i);
        b.status = QStringLiteral("confirmed");
        const int day = days > 1 ? int(rng.bounded(days)) : 0;
        const int startMin = 9 * 60 + 15 * int(rng.bounded(44)); // 09:00 … 19:45
        const int length = 15 * (1 + int(rng.bounded(8)));     // 15 min … 2 h
        b.startAt = kMonday.addDays(day).addSecs(qint64(startMin) * 60);
        b.endAt = b.startAt.addSecs(qint64(length) * 60);
        const int column = days > 1 ? day : int(rng.bounded(columns));
        out[column].bookings.append(b);
    }
    return out;
}

double bestMs(const QList<CalendarColumn> &columns, qsizetype *placed)
{
    const CalendarScale scale{480, 1320, 64};
    double best = 1e300;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        qsizetype n = 0;
        qreal sink = 0;
        for (const CalendarColumn &c : columns) {
            for (const PlacedBooking &p : layoutLanes(c.bookings)) {
                sink += placeBooking(c.bookings[p.index], p, 120, scale).width();
                ++n;
            }
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        *placed = n + (sink < 0 ? 1 : 0);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qsizetype placed = 0;
    const double day = bestMs(makeColumns(10, 300, 1, 11), &placed);
    std::printf("day of 300 bookings over 10 columns: %.3f ms (%lld placed; goal 2 ms)\n", day,
                static_cast<long long>(placed));
    const double week = bestMs(makeColumns(7, 2000, 7, 12), &placed);
    std::printf("week of 2000 bookings over 7 columns: %.3f ms (%lld placed; goal 10 ms)\n", week,
                static_cast<long long>(placed));
    return 0;
}
