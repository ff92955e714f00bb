/*
 * Checks the booking helpers that turn minutes, prices, dates and exceptions into display text,
 * and those that pick resource colours and page gutters. The helpers are called directly with
 * values and no widget is created. Most tests are tables: a _data function fills the rows and the
 * function of the same name runs once for each. Two kinds of time appear and must not be mixed:
 * wall-clock values that already hold Taipei fields, and true UTC instants that the code under
 * test has to shift by eight hours.
 */
#include "core/api_exception.h"
#include "manual_clock.h"
#include "models/booking_models.h"
#include "theme/theme_manager.h"
#include "widgets/booking_kit.h"

#include <QtTest>
#include <climits>
#include <stdexcept>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A Taipei wall-clock value.
QDateTime taipei(int y, int mo, int d, int h = 0, int mi = 0)
{
    // The UTC label only keeps Qt from applying the machine's time zone. The fields are Taipei
    // time already, so passing such a value to fmtInstant() would add the eight hours a second
    // time.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Sets only the two fields the colour functions are tested on. The id may be absent, which is a
// case of its own in the table below.
Resource resource(std::optional<qint64> id, const QString &color)
{
    Resource r;
    r.id = id;
    r.color = color;
    return r;
}

} // namespace

class TestBookingKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // From 60 minutes on the text switches to hours and leaves out a zero remainder: 125 is 2
    // hours 5 minutes, 60 is just 1 hour. Hours never turn into days, so 1440 stays 24 hours, and
    // a negative value stays in minutes.
    void minutes_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0 分鐘"_s;
        QTest::newRow("59") << qint64(59) << u"59 分鐘"_s;
        QTest::newRow("60") << qint64(60) << u"1 小時"_s;
        QTest::newRow("90") << qint64(90) << u"1 小時 30 分"_s;
        QTest::newRow("125") << qint64(125) << u"2 小時 5 分"_s;
        QTest::newRow("1440") << qint64(1440) << u"24 小時"_s;
        QTest::newRow("negative") << qint64(-5) << u"-5 分鐘"_s;
    }
    void minutes()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(fmtMinutes(minutes), text);
    }

    // The minus sign follows the currency mark and must not count as a digit when grouping, or
    // -500 would gain a comma.
    void prices_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"NT$0"_s;
        QTest::newRow("1234") << qint64(1234) << u"NT$1,234"_s;
        QTest::newRow("1234567") << qint64(1234567) << u"NT$1,234,567"_s;
        QTest::newRow("-500") << qint64(-500) << u"NT$-500"_s;
        QTest::newRow("-1234") << qint64(-1234) << u"NT$-1,234"_s;
        // The magnitude of this value does not fit in a qint64, so a formatter that simply negated
        // its input would overflow here.
        QTest::newRow("lowest") << qint64(LLONG_MIN) << u"NT$-9,223,372,036,854,775,808"_s;
    }
    void prices()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(fmtPrice(amount), text);
    }

    void dates()
    {
        const QDateTime sunday = taipei(2025, 3, 9, 18, 5);
        // The short form leaves month and day unpadded, while the form with the year pads both to
        // two digits.
        QCOMPARE(fmtMdW(sunday), u"3/9（日）"_s);
        QCOMPARE(fmtYmdW(sunday), u"2025/03/09（日）"_s);
        QCOMPARE(fmtMdW(taipei(2025, 12, 22)), u"12/22（一）"_s);
        QCOMPARE(fmtHm(sunday), u"18:05"_s);
        QCOMPARE(fmtRange(taipei(2025, 3, 9, 9, 0), taipei(2025, 3, 9, 10, 30)), u"09:00–10:30"_s);
        QCOMPARE(fmtInstant(std::nullopt), u"—"_s);
        // An invalid QDateTime is treated like a missing one and gives the dash.
        QCOMPARE(fmtInstant(QDateTime()), u"—"_s);
        // 2025-03-09 16:30 UTC is 2025-03-10 00:30 in Taipei.
        QCOMPARE(fmtInstant(QDateTime(QDate(2025, 3, 9), QTime(16, 30), Qt::UTC)), u"2025/03/10 00:30"_s);
    }

    // What counts is the calendar day, not the number of hours between: 00:01 on the 10th is
    // already tomorrow and 23:59 on the 8th is yesterday. Only the span from one day back to two
    // days ahead has words, and beyond it the date with its weekday appears.
    void relativeDays_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("late today") << taipei(2025, 3, 9, 23, 59) << u"今天"_s;
        QTest::newRow("start of today") << taipei(2025, 3, 9) << u"今天"_s;
        QTest::newRow("tomorrow") << taipei(2025, 3, 10, 0, 1) << u"明天"_s;
        QTest::newRow("day after") << taipei(2025, 3, 11, 12) << u"後天"_s;
        QTest::newRow("yesterday") << taipei(2025, 3, 8, 23, 59) << u"昨天"_s;
        QTest::newRow("three days") << taipei(2025, 3, 12) << u"3/12（三）"_s;
        QTest::newRow("two days ago") << taipei(2025, 3, 7) << u"3/7（五）"_s;
    }
    void relativeDays()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        // 2025-03-08 16:30 UTC: 00:30 on Sunday 9 March in Taipei, still the 8th in UTC.
        const ManualClock clock(QDateTime(QDate(2025, 3, 8), QTime(16, 30), Qt::UTC));
        // If the clock's UTC date were used, today would be the 8th and the rows for the 9th would
        // come out as tomorrow.
        QCOMPARE(fmtRelativeDay(value, clock), text);
    }

    // For the text the code is looked at before the status, so a 401 with slot_taken or conflict
    // keeps its own wording and other 401s get the credentials message. Remaining errors show
    // their own message. A 409 counts as both slot taken and in use unless its code is conflict.
    // Outside 409, slot_taken still means taken and in_use still means in use.
    void errors_data()
    {
        QTest::addColumn<int>("kind"); // 0 ApiException, 1 NetworkException, 2 other
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("slotTaken");
        QTest::addColumn<bool>("inUse");
        const QString slot = u"這個時段剛剛被訂走了，請改選其他時段。"_s;
        const QString conflict = u"資料已被其他人更新，已重新整理，請再試一次。"_s;
        const QString credentials = u"雲端客服憑證失效，請稍後再試或重新登入。"_s;
        QTest::newRow("409 slot_taken") << 0 << 409 << u"slot_taken"_s << slot << true << true;
        QTest::newRow("401 slot_taken") << 0 << 401 << u"slot_taken"_s << slot << true << false;
        QTest::newRow("401 conflict") << 0 << 401 << u"conflict"_s << conflict << false << false;
        QTest::newRow("409 conflict") << 0 << 409 << u"conflict"_s << conflict << false << false;
        QTest::newRow("401 other") << 0 << 401 << u"x"_s << credentials << false << false;
        QTest::newRow("409 in_use") << 0 << 409 << u"in_use"_s << u"服務仍有預約"_s << true << true;
        QTest::newRow("400 in_use") << 0 << 400 << u"in_use"_s << u"服務仍有預約"_s << false << true;
        QTest::newRow("409 unknown") << 0 << 409 << u"busy"_s << u"服務仍有預約"_s << true << true;
        QTest::newRow("500") << 0 << 500 << u"server"_s << u"服務仍有預約"_s << false << false;
        // The 409 in this row never reaches the NetworkException, which is built from its message
        // alone. Both flags are false because it is not an API error.
        QTest::newRow("network") << 1 << 409 << QString() << u"連線逾時"_s << false << false;
        QTest::newRow("other") << 2 << 0 << QString() << u"壞掉了"_s << false << false;
    }
    void errors()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(bool, slotTaken);
        QFETCH(bool, inUse);
        const ApiException api(code, u"服務仍有預約"_s, status);
        const NetworkException network(u"連線逾時"_s);
        const std::runtime_error other("壞掉了");
        // The casts give the three branches one common type, which the conditional operator needs.
        // They yield references to the named objects, so nothing is copied and the dynamic type
        // survives for the functions under test.
        const std::exception &error = kind == 0 ? static_cast<const std::exception &>(api)
                                      : kind == 1 ? static_cast<const std::exception &>(network)
                                                  : static_cast<const std::exception &>(other);
        QCOMPARE(bookingErrorText(error), text);
        QCOMPARE(isSlotTaken(error), slotTaken);
        QCOMPARE(isInUse(error), inUse);
    }

    // Only a hash followed by exactly six hex digits is accepted, in either case, and full opacity
    // is added in front: #000000 becomes 0xFF000000. The expected value is a qint64 so that -1 can
    // stand for none beside values that fill all 32 bits.
    void colorValues_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<qint64>("value"); // -1: none
        QTest::newRow("lower") << u"#2f6fde"_s << qint64(0xFF2F6FDE);
        QTest::newRow("upper") << u"#2F6FDE"_s << qint64(0xFF2F6FDE);
        QTest::newRow("black") << u"#000000"_s << qint64(0xFF000000);
        QTest::newRow("short") << u"#fff"_s << qint64(-1);
        QTest::newRow("no hash") << u"2F6FDE"_s << qint64(-1);
        QTest::newRow("trailing space") << u"#2F6FDE "_s << qint64(-1);
        QTest::newRow("name") << u"blue"_s << qint64(-1);
        QTest::newRow("with alpha") << u"#FF2F6FDE"_s << qint64(-1);
        QTest::newRow("not hex") << u"#2G6FDE"_s << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
    }
    void colorValues()
    {
        QFETCH(QString, color);
        QFETCH(qint64, value);
        // The id plays no part in parsing the colour, so any value will do.
        const std::optional<quint32> got = resource(1, color).colorValue();
        QCOMPARE(got.has_value(), value >= 0);
        if (got)
            QCOMPARE(qint64(*got), value);
    }

    // A colour that does not parse falls back to a palette chosen by the id. Ids 0 and 10 share an
    // entry, and so do 13 and -3, which fits the last digit with its sign ignored. A missing id
    // gets the same colour as id 0.
    void resourceColors_data()
    {
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("own colour") << std::optional<qint64>(13) << u"#2f6fde"_s << QColor::fromRgba(0xFF2F6FDE);
        QTest::newRow("named colour, id 13") << std::optional<qint64>(13) << u"blue"_s << QColor::fromRgba(0xFFC2255C);
        QTest::newRow("empty, id 13") << std::optional<qint64>(13) << QString() << QColor::fromRgba(0xFFC2255C);
        QTest::newRow("id -3") << std::optional<qint64>(-3) << QString() << QColor::fromRgba(0xFFC2255C);
        QTest::newRow("id 0") << std::optional<qint64>(0) << QString() << QColor::fromRgba(0xFF06A94D);
        QTest::newRow("id 10") << std::optional<qint64>(10) << QString() << QColor::fromRgba(0xFF06A94D);
        QTest::newRow("no id") << std::optional<qint64>() << QString() << QColor::fromRgba(0xFF06A94D);
        // This id has no positive counterpart in a qint64, so dropping its sign before taking the
        // remainder would overflow.
        QTest::newRow("most negative id") << std::optional<qint64>(LLONG_MIN) << QString()
                                          << QColor::fromRgba(0xFF868E96);
    }
    void resourceColors()
    {
        QFETCH(std::optional<qint64>, id);
        QFETCH(QString, color);
        QFETCH(QColor, expected);
        const Resource r = resource(id, color);
        QCOMPARE(resourceColor(r), expected);
        // A null resource is allowed and gets the same colour as one without an id.
        QCOMPARE(resourceColor(nullptr), QColor::fromRgba(0xFF06A94D));
    }

    // Each limit belongs to the wider side: 600 already gives 24 and 900 gives 32. The width is
    // compared unrounded, so 599.9 still gives 16.
    void gutter_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("gutter");
        QTest::newRow("599.9") << 599.9 << 16;
        QTest::newRow("600") << 600.0 << 24;
        QTest::newRow("899") << 899.0 << 24;
        QTest::newRow("900") << 900.0 << 32;
    }
    void gutter()
    {
        QFETCH(qreal, width);
        QFETCH(int, gutter);
        QCOMPARE(bookingGutter(width), gutter);
    }
};

QTEST_MAIN(TestBookingKit)
#include "tst_booking_kit.moc"
