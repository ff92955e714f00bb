// The main demo shop's bookings at a busy shop's size.
#include "demo_bookings.h"
#include "demo_data.h"
#include "demo_scale.h"
#include "demo_scale_bookings.h"
#include "models/booking/booking_models.h"

#include <QSet>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using demo::DemoService;

namespace {

// Shifts the instant by eight hours and takes the UTC date of the result, so the machine's own
// time zone plays no part. 16:30 UTC on 5 December becomes 00:30 on 6 December.
QDate taipeiDay(const QDateTime &instant) { return instant.toUTC().addSecs(8 * 3600).date(); }

} // namespace

class TestDemoScaleBookings : public QObject {
    Q_OBJECT

    qint64 now = 1'765'000'000; // Saturday 2025-12-06 in Taipei

    // Parses the stored records with the console's own model, so the checks below see what
    // Booking::fromJson makes of them.
    static QList<Booking> bookingsOf(const DemoService &service)
    {
        QList<Booking> out;
        for (const Json &b : demo::demoBookingsOf(service.shop(QStringLiteral("ws-demo-1"))->cloud)->bookings())
            out.append(Booking::fromJson(b));
        return out;
    }

private Q_SLOTS:
    // The records come on top of the hand-made ones, each a booking the console can read, all in
    // the range the booking list opens on, in every status, the same on every start.
    void scaleAddsBookings()
    {
        DemoService service;
        // The clock is pinned before seedScale runs, because the range check below counts its days
        // from the same value.
        service.shop(QStringLiteral("ws-demo-1"))->cloud.nowSecs = [this] { return now; };
        // Counting the hand-made bookings first keeps the test independent of how many there are.
        const qsizetype before = bookingsOf(service).size();
        demo::seedScale(service, {.bookings = 3000});
        const QList<Booking> list = bookingsOf(service);
        QCOMPARE(list.size(), before + 3000);

        const QDate today = taipeiDay(QDateTime::fromSecsSinceEpoch(now, Qt::UTC));
        QSet<qint64> ids;
        QSet<QString> statuses, sources, phones;
        QSet<QDate> days;
        for (const Booking &b : list) {
            // Taken before the skip below, so the ids must be unique across hand-made and added
            // bookings together.
            ids.insert(b.id);
            if (b.id < demo::kFirstScaleBooking)
                continue; // seeded by hand
            QVERIFY(!b.customerName.isEmpty());
            QVERIFY(!b.serviceName.isEmpty());
            QVERIFY(b.endAt > b.startAt);
            const QDate day = taipeiDay(b.startAt);
            // Both ends are allowed, which makes 15 days: with this clock 6 to 20 December.
            QVERIFY2(day >= today && day <= today.addDays(14), qPrintable(day.toString(Qt::ISODate)));
            days.insert(day);
            statuses.insert(b.status);
            sources.insert(b.source);
            phones.insert(b.phone);
        }
        QCOMPARE(ids.size(), list.size());
        // As no day lies outside the 15, a size of 15 means that no day is left without a booking.
        QCOMPARE(days.size(), 15);
        // A status missing from the records fails with its name as the message. A further status
        // would pass.
        for (const char *s : {"held", "pending", "confirmed", "checked_in", "completed", "cancelled", "rejected",
                              "expired", "no_show"})
            QVERIFY2(statuses.contains(QString::fromLatin1(s)), s);
        QCOMPARE(sources.size(), 3);
        // Phones may repeat, but more than 2000 different ones must remain among the bookings.
        QVERIFY(phones.size() > 2000);

        DemoService again;
        again.shop(QStringLiteral("ws-demo-1"))->cloud.nowSecs = [this] { return now; };
        demo::seedScale(again, {.bookings = 3000});
        // With 3000 records numbered from kFirstScaleBooking, the last id is 2999 higher. A second
        // service with the same clock has to hold an equal record under it.
        const qint64 last = demo::kFirstScaleBooking + 2999;
        QVERIFY(demo::demoBookingsOf(again.shop(QStringLiteral("ws-demo-1"))->cloud)->booking(last) ==
                demo::demoBookingsOf(service.shop(QStringLiteral("ws-demo-1"))->cloud)->booking(last));
    }
};

QTEST_MAIN(TestDemoScaleBookings)
#include "tst_demo_scale_bookings.moc"
