/*
 * Checks the booking records and their formatting helpers by feeding them small JSON texts or
 * literal dates and comparing what comes out. Most tests are tables: a slot ending in _data
 * declares typed columns and rows, QtTest runs the slot of the same name once per row, and QFETCH
 * fetches each value by its column name. Record tests pass JSON through fromJson, look at the
 * fields, and often compare the toJson result as dumped text, so key order and number form count
 * too. initTestCase moves the process to a distant time zone before the other slots run. Where a
 * slot shares its name with a free function, the slot hides it, so the call is written with
 * tovalia::.
 */
#include "core/api_exception.h"
#include "core/record_readers.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"

#include "manual_clock.h"
#include "test_json.h"

#include <QtTest>
#include <ctime>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Midnight labelled UTC, the shape the calendar helpers are expected to return for a whole day.
QDateTime date(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

QDateTime utc(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); }

// Keys come out in iteration order. The expected lists below are in writing order, not
// alphabetical, so these comparisons rely on Json keeping keys as they were inserted.
QStringList keysOf(const Json &obj)
{
    QStringList out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.append(QString::fromStdString(it.key()));
    return out;
}

// Sets key, label and type only; the remaining members keep the defaults of BookingFormField, so a
// test changes just what it is about.
BookingFormField question(const QString &key, const QString &label, FormFieldType type = FormFieldType::text)
{
    BookingFormField f;
    f.key = key;
    f.label = label;
    f.type = type;
    return f;
}

// Fills the members directly instead of going through fromJson, so values such as an end before
// the start reach the code under test unchanged.
Booking booking(const QString &status, qint64 quantity, QDateTime start, QDateTime end)
{
    Booking b;
    b.status = status;
    b.quantity = quantity;
    b.startAt = std::move(start);
    b.endAt = std::move(end);
    return b;
}

} // namespace

// QtTest finds the tests through the meta-object, as private slots. A helper added among them
// would be run as a test, which is why the shared helpers sit in the namespace above.
class TestBookingModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A caught failure reads as the user is told it: the server's or the network's words, an
    // exception's own text, and for anything else (or nothing) a plain "發生錯誤", never an
    // English or empty text.
    void caughtFailureText()
    {
        // Turns whatever the callable throws into an exception_ptr. A callable that returns
        // normally gives a null pointer, which the error text helper treats as a failure of
        // unknown kind.
        const auto caught = [](auto thrower) {
            try {
                thrower();
            } catch (...) {
                // current_exception has something to return only while the handler is running, so
                // it must be taken here and not after the try block.
                return std::current_exception();
            }
            return std::exception_ptr();
        };
        // An ordinary error code lets the server's own message through.
        QCOMPARE(bookingErrorText(caught([] { throw ApiException(u"bad"_s, u"名額已滿"_s, 400); })), u"名額已滿"_s);
        // The code slot_taken overrides the message: the server's "x" is replaced by a fixed
        // sentence asking for another time.
        QCOMPARE(bookingErrorText(caught([] { throw ApiException(u"slot_taken"_s, u"x"_s, 409); })),
                 u"這個時段剛剛被訂走了，請改選其他時段。"_s);
        QCOMPARE(bookingErrorText(caught([] { throw NetworkException(u"無法連線"_s); })), u"無法連線"_s);
        // An int is not derived from std::exception and has no text to show, so the plain wording
        // is used. The null pointer on the next line must end the same way and not be rethrown.
        QCOMPARE(bookingErrorText(caught([] { throw 42; })), u"發生錯誤"_s);
        QCOMPARE(bookingErrorText(std::exception_ptr()), u"發生錯誤"_s);
    }

    // QtTest recognises this name and calls it once before the first test, wherever it stands in
    // the class.
    void initTestCase()
    {
        // Taipei values must never depend on the machine's zone: run everything far from it.
        qputenv("TZ", "America/Los_Angeles");
        // The C library may keep the zone it has already read, so changing TZ alone is not enough;
        // tzset makes it read the variable again.
        tzset();
    }

    // ---- Taipei wall clock ---------------------------------------------------------------

    void taipeiNowIgnoresTheMachineZone_data()
    {
        // Both rows are the same instant. The second is built as local time, which in the zone set
        // above is still the morning of 7 March, so a helper using the local fields would give a
        // wrong day.
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("utc") << utc(2025, 3, 7, 16, 30);
        QTest::newRow("local") << QDateTime::fromSecsSinceEpoch(utc(2025, 3, 7, 16, 30).toSecsSinceEpoch());
    }

    // 16:30 UTC plus eight hours is 00:30 on 8 March, a Saturday. The result carries Taipei's wall
    // clock under a UTC label, so its date and time can be read without any zone conversion.
    void taipeiNowIgnoresTheMachineZone()
    {
        QFETCH(QDateTime, now);
        test::ManualClock clock(now);
        const QDateTime taipei = taipeiNow(clock);
        QCOMPARE(taipei.timeSpec(), Qt::UTC);
        QCOMPARE(taipei.date(), QDate(2025, 3, 8));
        QCOMPARE(taipei.time(), QTime(0, 30));
        QCOMPARE(taipeiToday(clock), date(2025, 3, 8));
        QCOMPARE(minuteOfDay(taipei), 30);
        QCOMPARE(dowOf(taipei), 6);
        QCOMPARE(weekdayLabel(taipei), u"週六"_s);
        QVERIFY(sameDay(taipei, date(2025, 3, 8)));
        // The same instant, but its UTC date is still 7 March: sameDay goes by the date fields it
        // is given, so both arguments must already be Taipei values.
        QVERIFY(!sameDay(taipei, now.toUTC()));
    }

    void calendarArithmetic_data()
    {
        // One table serves five functions. The op column names the function, and n is ignored by
        // the three that take no count, so those rows carry 0.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("n");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("day into next year") << "addDays" << date(2025, 12, 31) << 1 << date(2026, 1, 1);
        // 28 days back from 1 March 2025 is 1 February, and three more give 29 January.
        QTest::newRow("days back over months") << "addDays" << date(2025, 3, 1) << -31 << date(2025, 1, 29);
        QTest::newRow("time of day dropped") << "addDays" << utc(2025, 3, 7, 23, 59) << 0 << date(2025, 3, 7);
        // addMonths lands on the first of the target month, so 31 January plus one month never has
        // to deal with a 31 February.
        QTest::newRow("month keeps day 1") << "addMonths" << date(2025, 1, 31) << 1 << date(2025, 2, 1);
        QTest::newRow("months into next year") << "addMonths" << date(2025, 11, 15) << 3 << date(2026, 2, 1);
        // Twelve of the thirteen months lead to January 2024 and the last one to December 2023, so
        // a negative count must borrow from the year.
        QTest::newRow("months back over years") << "addMonths" << date(2025, 1, 15) << -13 << date(2023, 12, 1);
        QTest::newRow("month start") << "monthStartOf" << utc(2025, 3, 7, 9, 0) << 0 << date(2025, 3, 1);
        QTest::newRow("leap February end") << "monthEndOf" << date(2024, 2, 10) << 0 << date(2024, 2, 29);
        QTest::newRow("December end") << "monthEndOf" << date(2025, 12, 5) << 0 << date(2025, 12, 31);
        // Weeks begin on Monday. Sunday 9 March is the last day of its week and goes back six days
        // to 3 March, while a Monday stays where it is and just loses its time of day.
        QTest::newRow("Sunday's Monday") << "weekStartOf" << date(2025, 3, 9) << 0 << date(2025, 3, 3);
        QTest::newRow("Monday's Monday") << "weekStartOf" << utc(2025, 3, 3, 10, 0) << 0 << date(2025, 3, 3);
        QTest::newRow("week over new year") << "weekStartOf" << date(2026, 1, 1) << 0 << date(2025, 12, 29);
    }

    // The last branch takes whatever op the others did not match, so a new op needs its own branch
    // above it or it would silently run weekStartOf.
    void calendarArithmetic()
    {
        QFETCH(QString, op);
        QFETCH(QDateTime, from);
        QFETCH(int, n);
        QFETCH(QDateTime, expected);
        QDateTime got;
        if (op == "addDays"_L1)
            got = addDays(from, n);
        else if (op == "addMonths"_L1)
            got = addMonths(from, n);
        else if (op == "monthStartOf"_L1)
            got = monthStartOf(from);
        else if (op == "monthEndOf"_L1)
            got = monthEndOf(from);
        else
            got = weekStartOf(from);
        QCOMPARE(got, expected);
        // QDateTime equality compares instants, so a result with another time spec could still
        // pass the line above; the label needs its own check.
        QCOMPARE(got.timeSpec(), Qt::UTC);
    }

    void parseYmd_data()
    {
        // The expected text is what ymd writes for the parsed date, so each row that parses tests
        // reading and writing together.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("short parts with blanks") << " 2025-3-7 " << "2025-03-07";
        QTest::newRow("slashes") << "2025/03/07" << "";
        QTest::newRow("two-digit year") << "25-03-07" << "";
        // Parts outside the calendar are carried over, not refused: month 13 of 2025 is January
        // 2026.
        QTest::newRow("month 13 rolls into next year") << "2025-13-01" << "2026-01-01";
        // February 2025 has 28 days, so day 30 is two days past its end and becomes 2 March.
        QTest::newRow("30 February rolls into March") << "2025-02-30" << "2025-03-02";
        QTest::newRow("day 0 is the previous month's last") << "2025-03-00" << "2025-02-28";
        QTest::newRow("non-ASCII digits") << "２０２５-03-07" << "";
        // QDate has no year 0 and steps from -1 to 1, while these texts do count a year 0. Reading
        // and writing must translate in the same way, or years before 1 would shift by one.
        QTest::newRow("year 0") << "0000-01-01" << "0000-01-01";
        QTest::newRow("day 0 of year 0 rolls before it") << "0000-01-00" << "-0001-12-31";
        QTest::newRow("a year before 0, as written") << "-0001-11-30" << "-0001-11-30";
        // Roll-over can leave the four-digit years: one day after 31 December 9999 is written with
        // five digits, and the next row shows that such a text can be read back.
        QTest::newRow("beyond 9999 by roll-over") << "9999-12-32" << "10000-01-01";
        QTest::newRow("beyond 9999, as written") << "10000-01-01" << "10000-01-01";
        // The length of the year is bounded: five digits are read, ten are refused.
        QTest::newRow("ten-digit year") << "1000000000-01-01" << "";
        // A year needs at least four digits even after a sign, so -0001 is read while -1 is not,
        // just as 25 is refused above.
        QTest::newRow("sign without four digits") << "-1-11-30" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("null") << QString() << "";
    }

    void parseYmd()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto got = tovalia::parseYmd(text);
        // No result becomes a null QString, which QCOMPARE treats as equal to the empty expected
        // text.
        QCOMPARE(got ? ymd(*got) : QString(), expected);
        if (got)
            QCOMPARE(got->timeSpec(), Qt::UTC);
    }

    void parseHm_data()
    {
        // The result is minutes since midnight, so 9:05 is 9 × 60 + 5 = 545. The hour may be one
        // digit, but the minutes must be two.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("short hour") << "9:05" << 545;
        QTest::newRow("short minutes") << "09:5" << -1;
        // Only the shape is checked: 25 × 60 + 99 = 1599 passes, so a caller that needs a time
        // within the day must test the range itself.
        QTest::newRow("no range check") << "25:99" << 1599;
        QTest::newRow("blanks") << " 10:00 " << 600;
        QTest::newRow("seconds") << "10:00:00" << -1;
        QTest::newRow("non-ASCII digits") << "١٠:٠٠" << -1;
    }

    void parseHm()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(tovalia::parseHm(text).value_or(-1), expected);
    }

    void texts_data()
    {
        // The helpers are called here, while the table is being built, and the rows hold finished
        // texts. That lets one comparing slot cover several functions of different signatures.
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hm 0") << hm(0) << "00:00";
        QTest::newRow("hm 90") << hm(90) << "01:30";
        QTest::newRow("hm 1439") << hm(1439) << "23:59";
        // 1440 is the end of the day and must stay 24:00. Wrapped to 00:00, the range 1320 to 1440
        // further down would appear to end before it starts.
        QTest::newRow("hm 1440 not wrapped") << hm(1440) << "24:00";
        QTest::newRow("dow 0") << dowLabel(0) << "週日";
        QTest::newRow("dow 6") << dowLabel(6) << "週六";
        // The weekday number is taken modulo 7 with a non-negative result: 7 gives 0, Sunday, and
        // -1 gives 6, Saturday. A bare C++ remainder would leave -1 negative.
        QTest::newRow("dow 7 wraps") << dowLabel(7) << "週日";
        QTest::newRow("dow -1 wraps") << dowLabel(-1) << "週六";
        QTest::newRow("weekday Monday") << weekdayLabel(date(2025, 3, 3)) << "週一";
        QTest::newRow("weekday Sunday") << weekdayLabel(date(2025, 3, 9)) << "週日";
        QTest::newRow("ymd pads") << ymd(date(812, 3, 7)) << "0812-03-07";
        // civilDate counts a year 0 as the texts do, so 0 and -1 have to come out as two different
        // years.
        QTest::newRow("ymd of year 0") << ymd(civilDate(0, 11, 30)) << "0000-11-30";
        QTest::newRow("ymd signs a year before 0") << ymd(civilDate(-1, 11, 30)) << "-0001-11-30";
        QTest::newRow("ymd of a five-digit year") << ymd(civilDate(12025, 3, 7)) << "12025-03-07";
        // A TimeRange holds minutes since midnight: 540 is 9 × 60 and 720 is 12 × 60.
        QTest::newRow("range label") << TimeRange{540, 720}.label() << "09:00–12:00";
        QTest::newRow("range label to midnight") << TimeRange{1320, 1440}.label() << "22:00–24:00";
    }

    void texts()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void publicReaders()
    {
        // A value that is not an object, such as the list on the next line, becomes an empty
        // object, so callers can look up keys without testing the type first.
        QCOMPARE(dumped(jsonObjectOrEmpty(parse(R"({"a":1})"))), u"{\"a\":1}"_s);
        QCOMPARE(dumped(jsonObjectOrEmpty(parse("[1]"))), u"{}"_s);
        // Of the five elements only the two objects are kept, in order. The number, the text and
        // the null are dropped without failing the whole list.
        const QList<Json> list = asJsonList(parse(R"([{"a":1},2,"x",null,{"b":2}])"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(dumped(list[1]), u"{\"b\":2}"_s);
        QVERIFY(asJsonList(parse(R"({"a":1})")).isEmpty());
    }

    // ---- Readers, through the records that use them --------------------------------------

    void integerReader_data()
    {
        // Each value is raw JSON placed under hold_minutes, and an empty one stands for a missing
        // key. What can be read as a whole number is converted; what cannot leaves the fallback.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected"); // hold_minutes, fallback 5
        QTest::newRow("text with blank") << QByteArray(R"("12 ")") << qint64(12);
        QTest::newRow("text with sign") << QByteArray(R"(" +7")") << qint64(7);
        // Fractions are cut towards zero, so 3.9 gives 3 and -3.9 gives -3, not -4.
        QTest::newRow("double truncated") << QByteArray("3.9") << qint64(3);
        QTest::newRow("negative double truncated") << QByteArray("-3.9") << qint64(-3);
        QTest::newRow("true") << QByteArray("true") << qint64(1);
        QTest::newRow("false") << QByteArray("false") << qint64(0);
        QTest::newRow("not a number") << QByteArray(R"("x")") << qint64(5);
        // A number with a fraction is truncated, but a text must be a whole number to count, so
        // "3.5" gives the fallback and not 3.
        QTest::newRow("decimal text") << QByteArray(R"("3.5")") << qint64(5);
        QTest::newRow("huge double") << QByteArray("1e300") << qint64(5);
        // The largest qint64 is 2^63 - 1, so this double is just out of reach. Converting it would
        // be undefined behaviour in C++, and the range has to be checked first.
        QTest::newRow("2^63 double") << QByteArray("9223372036854775808.0") << qint64(5);
        // This is 2^64 - 1, which fits an unsigned JSON integer. Taken over as signed it would
        // turn into -1 instead of the fallback.
        QTest::newRow("above signed range") << QByteArray("18446744073709551615") << qint64(5);
        QTest::newRow("text above signed range") << QByteArray(R"("9223372036854775808")") << qint64(5);
        QTest::newRow("null") << QByteArray("null") << qint64(5);
        QTest::newRow("list") << QByteArray("[1]") << qint64(5);
        QTest::newRow("missing") << QByteArray() << qint64(5);
    }

    void integerReader()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        QCOMPARE(BookingSettings::fromJson(with("hold_minutes", value)).holdMinutes, expected);
    }

    void booleanReader_data()
    {
        // Each value is read into two settings with opposite defaults. Where the columns differ,
        // the value was unusable and the default stood; where they agree, the value itself
        // decided.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("enabled");     // fallback true
        QTest::addColumn<bool>("autoConfirm"); // fallback false
        // Text that is not recognised is a definite false and not a missing value, so it switches
        // off even a setting that defaults to true. The match is exact: capitals and padding also
        // fail it.
        QTest::newRow("yes") << QByteArray(R"("yes")") << false << false;
        QTest::newRow("TRUE") << QByteArray(R"("TRUE")") << false << false;
        QTest::newRow("padded true") << QByteArray(R"(" true")") << false << false;
        QTest::newRow("true text") << QByteArray(R"("true")") << true << true;
        QTest::newRow("1 text") << QByteArray(R"("1")") << true << true;
        QTest::newRow("0 text") << QByteArray(R"("0")") << false << false;
        QTest::newRow("number 1") << QByteArray("1") << true << true;
        QTest::newRow("number 0") << QByteArray("0") << false << false;
        // A number is true when it is not zero. Truncating 0.5 to an integer first would give
        // false.
        QTest::newRow("number 0.5") << QByteArray("0.5") << true << true;
        QTest::newRow("null") << QByteArray("null") << true << false;
        QTest::newRow("missing") << QByteArray() << true << false;
        QTest::newRow("map") << QByteArray("{}") << true << false;
    }

    void booleanReader()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, enabled);
        QFETCH(bool, autoConfirm);
        QCOMPARE(BookingSettings::fromJson(with("enabled", value)).enabled, enabled);
        QCOMPARE(BookingSettings::fromJson(with("auto_confirm", value)).autoConfirm, autoConfirm);
    }

    void instantReader_data()
    {
        // Values are seconds since 1970. The marker -999 means no instant; zero and negative
        // seconds are real instants and must survive.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected"); // seconds; -999 for none
        QTest::newRow("number") << QByteArray("1700000000") << qint64(1700000000);
        QTest::newRow("fraction dropped") << QByteArray("1700000000.9") << qint64(1700000000);
        QTest::newRow("epoch") << QByteArray("0") << qint64(0);
        QTest::newRow("before epoch") << QByteArray("-60") << qint64(-60);
        // Unlike the integer reader, the instant reader does not take digits held in a text.
        QTest::newRow("numeric text") << QByteArray(R"("1700000000")") << qint64(-999);
        QTest::newRow("beyond the calendar") << QByteArray("1e300") << qint64(-999);
        // This is the first second of the year 10000 in UTC, the first one past the last year
        // accepted.
        QTest::newRow("beyond year 9999") << QByteArray("253402300800") << qint64(-999);
        QTest::newRow("null") << QByteArray("null") << qint64(-999);
    }

    // Also checks the way back: an instant that was read is written as whole seconds, and one that
    // was not is written as null, never as 0, which would mean 1970.
    void instantReader()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        const Booking b = Booking::fromJson(with("created_at", value));
        QCOMPARE(b.createdAt ? b.createdAt->toSecsSinceEpoch() : -999, expected);
        const Json written = member(b.toJson(), "created_at");
        QCOMPARE(written.is_null() ? -999 : written.get<qint64>(), expected);
    }

    // ---- Settings ------------------------------------------------------------------------

    void reminderHours_data()
    {
        // A missing key gives the default of 24 hours, while a key that is present but unusable
        // gives an empty list. The two cases must stay apart, or an empty choice would turn back
        // into 24.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("missing") << QByteArray() << QList<qint64>{24};
        QTest::newRow("null") << QByteArray("null") << QList<qint64>{};
        QTest::newRow("unreadable text") << QByteArray(R"("abc")") << QList<qint64>{};
        // A list may also arrive as a text containing JSON, and is then unpacked.
        QTest::newRow("JSON text") << QByteArray(R"("[24,2]")") << QList<qint64>{24, 2};
        // Elements are judged one by one: "2" gives 2 and 2.7 is cut to 2, while null, the blank,
        // "x", true and 1e300 are dropped. Repeats stay. A boolean is refused here although the
        // single integer reader takes it as 1.
        QTest::newRow("mixed elements") << QByteArray(R"([24,"2",null,"",2.7,"x",true,1e300])") << QList<qint64>{24, 2, 2};
        QTest::newRow("not a list") << QByteArray("24") << QList<qint64>{};
    }

    void reminderHours()
    {
        QFETCH(QByteArray, value);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(BookingSettings::fromJson(with("reminder_hours", value)).reminderHours, expected);
    }

    void bookingSettingsDefaultsAndWriting()
    {
        // A list where an object is expected behaves like an object without keys, so what is left
        // are the defaults.
        const BookingSettings read = BookingSettings::fromJson(parse("[]"));
        QVERIFY(read == BookingSettings());
        QCOMPARE(keysOf(read.toJson()),
                 QStringList({"enabled", "auto_confirm", "hold_minutes", "min_notice_minutes", "max_days_ahead",
                              "pending_expire_hours", "reminder_hours", "cancel_deadline_hours", "ask_phone",
                              "allow_customer_reschedule", "open_offset_min", "close_offset_min", "reminder_message",
                              "auto_complete_hours", "no_show_limit", "blocked_mode"}));
        QCOMPARE(read.reminderMessage, u"提醒您明天的預約，期待您的光臨！"_s);

        // Damaged values fall back one at a time: "Deny" misses the exact word deny and becomes
        // manual, the number gives the default message, and "7" is still read as 7.
        const BookingSettings odd = BookingSettings::fromJson(
            parse(R"({"blocked_mode":"Deny","reminder_message":5,"hold_minutes":"7","web_enabled":true})"));
        QCOMPARE(odd.blockedMode, u"manual"_s);
        QCOMPARE(odd.reminderMessage, BookingSettings::defaultReminderMessage());
        // Writing and reading again must change nothing, so once a record has been normalised it
        // stays as it is. The 7 that came as text is written as a number.
        const BookingSettings written = BookingSettings::fromJson(odd.toJson());
        QVERIFY(written == odd);
        QCOMPARE(dumped(member(odd.toJson(), "hold_minutes")), u"7"_s);

        // An empty message is a choice and is kept; only an unusable value brings back the default
        // text.
        const BookingSettings deny = BookingSettings::fromJson(parse(R"({"blocked_mode":"deny","reminder_message":""})"));
        QCOMPARE(deny.blockedMode, u"deny"_s);
        QCOMPARE(deny.reminderMessage, QString());
    }

    void bookingSettingsEquality()
    {
        // The order of the hours counts for equality: 24, 2 is not the same setting as 2, 24.
        const BookingSettings a = BookingSettings().copyWith({.reminderHours = QList<qint64>{24, 2}});
        const BookingSettings b = BookingSettings().copyWith({.reminderHours = QList<qint64>{2, 24}});
        QVERIFY(!(a == b));
        const BookingSettings c = BookingSettings::fromJson(parse(R"({"reminder_hours":[24,2]})"));
        QVERIFY(a == c);
        // Equal settings must hash alike however they were built, here by copyWith and by
        // fromJson, or a lookup in a QHash or QSet would miss them.
        QCOMPARE(qHash(a), qHash(c));
        // The initialiser names just the changed members; those left out keep the value of the
        // source, as reminderHours does here.
        const BookingSettings d = a.copyWith({.holdMinutes = 10, .blockedMode = u"deny"_s});
        QCOMPARE(d.holdMinutes, 10);
        QCOMPARE(d.blockedMode, u"deny"_s);
        QCOMPARE(d.reminderHours, a.reminderHours);
        QVERIFY(!(d == a));
    }

    void reviewSettings()
    {
        const ReviewSettings defaults = ReviewSettings::fromJson(parse("null"));
        QVERIFY(defaults == ReviewSettings());
        QCOMPARE(defaults.delayHours, 2);
        QCOMPARE(defaults.message, u"感謝您今天的光臨！如果滿意我們的服務，歡迎留下評價 🙏"_s);
        // Mixed forms are accepted: "1" and 1 both switch on, "4" is read as 4, and a null message
        // gives the default. The written record below has plain booleans and numbers.
        const ReviewSettings read = ReviewSettings::fromJson(
            parse(R"({"enabled":"1","url":"r.example","delay_hours":"4","message":null,"only_first_visit":1})"));
        QCOMPARE(dumped(read.toJson()),
                 uR"({"enabled":true,"url":"r.example","delay_hours":4,"message":"%1","only_first_visit":true})"_s
                     .arg(ReviewSettings::defaultMessage()));
        const ReviewSettings changed = read.copyWith({.delayHours = 6});
        QVERIFY(!(changed == read));
        // Putting the delay back to 4 must restore equality and hash, which shows that copyWith
        // altered nothing but the named member.
        QVERIFY(changed.copyWith({.delayHours = 4}) == read);
        QCOMPARE(qHash(changed.copyWith({.delayHours = 4})), qHash(read));
    }

    // ---- Form fields ---------------------------------------------------------------------

    void keyPattern_data()
    {
        // A key is one small letter followed by up to 30 small letters, digits or underscores, 31
        // characters in all; the two long rows sit on either side of that limit.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "phone" << true;
        QTest::newRow("one letter") << "a" << true;
        QTest::newRow("31 characters") << u"a"_s + QString(30, u'_') << true;
        QTest::newRow("32 characters") << u"a"_s + QString(31, u'_') << false;
        // In a regular expression a plain $ also matches before a final newline, so the pattern
        // has to be anchored at the very end of the text.
        QTest::newRow("final newline") << "abc\n" << false;
        QTest::newRow("capital") << "Phone" << false;
        QTest::newRow("leading digit") << "1a" << false;
        QTest::newRow("empty") << "" << false;
    }

    void keyPattern()
    {
        QFETCH(QString, key);
        QFETCH(bool, valid);
        QCOMPARE(BookingFormField::keyPattern().match(key).hasMatch(), valid);
        // With a good label the key is the one thing left to complain about, so problems() must
        // agree with keyPattern() on each row.
        QCOMPARE(question(key, u"名稱"_s).problems().isEmpty(), valid);
    }

    void problems_data()
    {
        // Problems are compared as a whole list, so both their order and the absence of further
        // messages are tested.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("valid") << QByteArray(R"({"key":"a","label":"甲"})") << QStringList();
        QTest::newRow("blank label and bad key")
            << QByteArray(R"({"key":"A","label":"  "})")
            << QStringList{u"請輸入欄位名稱"_s, u"代號需以小寫英文字母開頭，只能用小寫英文、數字與底線（最多 31 字）"_s};
        // Backticks stand for the quotes of JSON held inside a text. Options are not unpacked from
        // such a text, unlike reminder_hours, so the field counts as having none.
        QTest::newRow("select options as JSON text")
            << QByteArray(R"({"key":"a","label":"甲","type":"select","options":"[`x`]"})")
            << QStringList{u"請至少新增一個選項"_s};
        // The limit of 20 is applied before repeats are removed: 21 copies of one option break
        // both rules, and the count is reported first.
        QTest::newRow("21 repeated options")
            << QByteArray(R"({"key":"a","label":"甲","type":"multiselect","options":["x","x","x","x","x","x","x","x","x","x","x","x","x","x","x","x","x","x","x","x","x"]})")
            << QStringList{u"選項最多 20 個"_s, u"選項不可重複"_s};
        // Options are trimmed before they are compared, so "x" and " x " collide. The empty one is
        // dropped and causes no message.
        QTest::newRow("trimmed options repeat")
            << QByteArray(R"({"key":"a","label":"甲","type":"select","options":["x"," x ",""]})")
            << QStringList{u"選項不可重複"_s};
        QTest::newRow("e-mail into a number")
            << QByteArray(R"({"key":"a","label":"甲","type":"number","save_to_customer":"email"})")
            << QStringList{u"存到顧客 Email 時，欄位類型請用 Email"_s};
        QTest::newRow("birthday into textarea")
            << QByteArray(R"({"key":"a","label":"甲","type":"textarea","save_to_customer":"birthday"})")
            << QStringList{u"存到顧客生日時，欄位類型請用日期"_s};
        // Plain text is allowed for a birthday, although the message for other types recommends
        // the date type.
        QTest::newRow("birthday into text")
            << QByteArray(R"({"key":"a","label":"甲","type":"text","save_to_customer":"birthday"})") << QStringList();
    }

    void problems()
    {
        QFETCH(QByteArray, field);
        QFETCH(QStringList, expected);
        QCOMPARE(BookingFormField::fromJson(parse(field)).problems(), expected);
    }

    void formFieldReadingAndWriting()
    {
        // An unknown save target reads as none and a null ask_in_line as true. The option on a
        // text field is not written out below: options go out as an empty list for this type.
        const BookingFormField f = BookingFormField::fromJson(
            parse(R"({"key":"pet","label":"寵物","type":"TEXT","options":["a"],"save_to_customer":"nope","ask_in_line":null})"));
        QCOMPARE(f.type, FormFieldType::text);
        QCOMPARE(f.saveToCustomer, SaveToCustomer::none);
        QVERIFY(f.askInLine);
        QCOMPARE(dumped(f.toJson()),
                 uR"({"key":"pet","label":"寵物","type":"text","required":false,"options":[],"placeholder":"","help":"","save_to_customer":null,"ask_in_line":true})"_s);

        // Options are trimmed, null is dropped and the number 2 becomes the text "2", so the list
        // holds non-empty texts.
        const BookingFormField s = BookingFormField::fromJson(
            parse(R"({"type":"multiselect","options":[" a ",null,2],"save_to_customer":"field","required":"true"})"));
        QCOMPARE(s.options, QStringList({"a", "2"}));
        QCOMPARE(dumped(member(s.toJson(), "options")), u"[\"a\",\"2\"]"_s);
        QCOMPARE(dumped(member(s.toJson(), "save_to_customer")), u"\"field\""_s);
        QCOMPARE(parseSaveToCustomer(parse("null")), SaveToCustomer::none);
        QCOMPARE(labelOf(SaveToCustomer::none), u"不存"_s);
        QCOMPARE(labelOf(FormFieldType::multiselect), u"多選"_s);
    }

    void validateBookingForm()
    {
        // A label that is blank or null cannot introduce a message, so a placeholder name is used.
        // The shared key is reported once for the pair, after the label messages.
        const QList<BookingFormField> twoPhones{question(u"phone"_s, u" "_s), question(u"phone"_s, QString())};
        QCOMPARE(tovalia::validateBookingForm(twoPhones),
                 QStringList({u"（未命名欄位）：請輸入欄位名稱"_s, u"（未命名欄位）：請輸入欄位名稱"_s,
                              u"（未命名欄位）：代號「phone」重複"_s}));

        // Sixteen fields are one over the limit of 15. The form-wide message comes first and the
        // single fields are still checked after it. All labels are the same, which is allowed;
        // keys alone must differ.
        QList<BookingFormField> many;
        for (int i = 0; i < 16; ++i)
            many.append(question(u"k%1"_s.arg(i), u"問題"_s));
        // An empty key fails the pattern and is reported as such, without a further message about
        // a repeat.
        many[3].key.clear();
        QCOMPARE(tovalia::validateBookingForm(many),
                 QStringList({u"最多 15 個欄位"_s,
                              u"問題：代號需以小寫英文字母開頭，只能用小寫英文、數字與底線（最多 31 字）"_s}));
        // Takes k0 to k2 and stops before the emptied key at index 3.
        QVERIFY(tovalia::validateBookingForm(many.mid(0, 3)).isEmpty());
    }

    void fieldKeyFromLabel_data()
    {
        // The generated key must satisfy keyPattern and must not be among the keys already used.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("expected");
        QTest::newRow("latin words") << "Pet Name" << QStringList() << "pet_name";
        // The Chinese part leaves nothing behind and 2024 alone starts with a digit, which a key
        // may not, so f_ is put in front.
        QTest::newRow("leading digits") << "2024 活動" << QStringList() << "f_2024";
        QTest::newRow("keyword") << "您的 Email 信箱" << QStringList() << "email";
        // A taken key gets a number, starting at 2.
        QTest::newRow("keyword taken") << "您的 Email 信箱" << QStringList{"email"} << "email_2";
        // 生日 decides the key although 寵物 stands first in the label: position in the text does not
        // settle which word wins.
        QTest::newRow("first keyword wins") << "寵物生日" << QStringList() << "birthday";
        QTest::newRow("needs") << "您的需求" << QStringList() << "needs";
        // The base is cut to 24 characters, seven fewer than the longest legal key, which leaves
        // room for a suffix such as _2.
        QTest::newRow("30 letters") << QString(30, u'X') << QStringList() << QString(24, u'x');
        // 23 letters, an underscore and x make 25 characters. Cutting to 24 leaves a trailing
        // underscore, which is then removed, giving 23; trimming before the cut would miss it.
        QTest::newRow("cut before underscores") << u"abcdefghijklmnopqrstuvw x"_s << QStringList() << "abcdefghijklmnopqrstuvw";
        // With nothing usable in the label, a numbered name is taken. field_1 is in use, so the
        // count moves on to 2.
        QTest::newRow("Chinese only") << "問題" << QStringList{"field_1"} << "field_2";
        // Letters with accents are left out and not turned into e. What follows them still
        // separates the words, and an underscore left at the end is trimmed.
        QTest::newRow("accented letters dropped") << "Café Olé" << QStringList() << "caf_ol";
    }

    void fieldKeyFromLabel()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, used);
        QFETCH(QString, expected);
        QCOMPARE(tovalia::fieldKeyFromLabel(label, used), expected);
    }

    void renderSampleTemplate()
    {
        // A missing shop name is replaced by 本店, and a placeholder that appears twice must be
        // filled twice.
        const QString out = tovalia::renderSampleTemplate(u"{顧客名}您好，{服務} {時間}，{店名}{店名}"_s, QString());
        QVERIFY(!out.contains(u'{'));
        // Checks the end of the text only, so the sample customer name in front is not fixed by
        // this test.
        QVERIFY(out.endsWith(u"剪髮 明天 14:00，本店本店"_s));
        QVERIFY(tovalia::renderSampleTemplate(u"{店名}"_s, u"小店"_s) == u"小店"_s);
    }

    // ---- Bookings ------------------------------------------------------------------------

    void quantity_data()
    {
        // A booking holds 1 to 1,000,000. Anything outside that or unreadable reads as 1.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("zero") << QByteArray("0") << qint64(1);
        QTest::newRow("negative") << QByteArray("-2") << qint64(1);
        QTest::newRow("unreadable") << QByteArray(R"("x")") << qint64(1);
        QTest::newRow("text") << QByteArray(R"("3")") << qint64(3);
        QTest::newRow("missing") << QByteArray() << qint64(1);
        QTest::newRow("the most a booking holds") << QByteArray("1000000") << qint64(1'000'000);
        // One above the maximum is not lowered to the maximum but treated like an unreadable
        // value, so it gives 1.
        QTest::newRow("beyond a booking") << QByteArray("1000001") << qint64(1);
        // Two quantities of 2^62 would add up to 2^63, more than a qint64 can hold. Read as 1,
        // they cannot overflow a sum such as the peak tested at the end.
        QTest::newRow("2^62") << QByteArray("4611686018427387904") << qint64(1);
        QTest::newRow("largest integer as text") << QByteArray(R"("9223372036854775807")") << qint64(1);
        QTest::newRow("2^63 as a real") << QByteArray("9.3e18") << qint64(1);
    }

    void quantity()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        QCOMPARE(Booking::fromJson(with("quantity", value)).quantity, expected);
    }

    void source_data()
    {
        // Missing and null become admin, but an empty text is kept as it is and shown as a dash.
        // An unknown source is its own label, so a new one stays readable.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("label");
        QTest::newRow("missing") << QByteArray() << "admin" << "後台";
        QTest::newRow("null") << QByteArray("null") << "admin" << "後台";
        QTest::newRow("empty") << QByteArray(R"("")") << "" << "—";
        QTest::newRow("app") << QByteArray(R"("app")") << "app" << "後台";
        QTest::newRow("line") << QByteArray(R"("line")") << "line" << "LINE";
        QTest::newRow("web") << QByteArray(R"("web")") << "web" << "網頁預約";
        QTest::newRow("unknown") << QByteArray(R"("kiosk")") << "kiosk" << "kiosk";
    }

    void source()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, source);
        QFETCH(QString, label);
        const Booking b = Booking::fromJson(with("source", value));
        QCOMPARE(b.source, source);
        QCOMPARE(bookingSourceLabel(b.source), label);
    }

    void bookingTimes()
    {
        // A missing end takes the value of the start, so the duration is 0 and not a large
        // negative number. start() gives the Taipei wall clock: 16:30 UTC on 7 March is 00:30 on
        // the 8th.
        const Booking noEnd = Booking::fromJson(parse(R"({"start_at":1741365000})"));
        QCOMPARE(noEnd.endAt, noEnd.startAt);
        QCOMPARE(noEnd.durationMin(), 0);
        QCOMPARE(noEnd.start(), utc(2025, 3, 8, 0, 30));
        const Booking none = Booking::fromJson(parse("{}"));
        QCOMPARE(none.startAt.toSecsSinceEpoch(), 0);
        QCOMPARE(none.endAt.toSecsSinceEpoch(), 0);
        // 5430 seconds are 90.5 minutes and count as 90. The 95 sent with the record is kept
        // separately and does not replace the duration derived from the two times.
        const Booking timed = Booking::fromJson(parse(R"({"start_at":1741365000,"end_at":1741370430,"duration_min":"95"})"));
        QCOMPARE(timed.durationMin(), 90);
        QCOMPARE(timed.reportedDurationMin, 95);
        QCOMPARE(timed.end(), utc(2025, 3, 8, 2, 0).addSecs(30));
    }

    void bookingToJsonWithoutExtras()
    {
        // Reads "7" as the number 7, while "x" is no number and leaves the resource unset. The
        // missing end repeats the start, 60.
        const Booking b = Booking::fromJson(parse(R"({"id":"7","start_at":60,"line_user_id":"U1","resource_id":"x"})"));
        const Json j = b.toJson();
        // Items, variant and reported duration are absent from the list because none was sent:
        // these keys are not written as null for a plain booking.
        QCOMPARE(keysOf(j),
                 QStringList({"id", "code", "service_id", "service_name", "resource_id", "resource_name", "quantity",
                              "line_user_id", "customer_name", "phone", "start_at", "end_at", "status", "note",
                              "reason", "source", "created_at", "updated_at", "version", "fields", "field_list",
                              "customer_confirmed_at", "amount", "completed_at", "customer_id"}));
        QCOMPARE(dumped(member(j, "resource_id")), u"null"_s);
        QCOMPARE(dumped(member(j, "amount")), u"null"_s);
        QCOMPARE(dumped(member(j, "id")), u"7"_s);
        QCOMPARE(dumped(member(j, "end_at")), u"60"_s);
        QVERIFY(b.fromLine());
        // An empty LINE user id counts as no id.
        QVERIFY(!Booking::fromJson(parse(R"({"line_user_id":""})")).fromLine());
    }

    void bookingExtrasRoundTrip()
    {
        // Both items and fields arrive as texts containing JSON and have to be unpacked. The first
        // item has no kind and is taken as the service itself.
        const Booking b = Booking::fromJson(parse(
            R"({"service_name":"剪髮","items":"[{`name`:`剪髮`,`minutes`:60,`price`:500},{`kind`:`variant`,`id`:4,`name`:`長髮`,`minutes`:`15`,`price`:200},{`kind`:`addon`,`name`:`護髮`},{`kind`:`addon`,`name`:`洗髮`}]","duration_min":75,"variant_id":4,"fields":"{`pet`:`貓`}"})"));
        QCOMPARE(b.items.size(), 4);
        QCOMPARE(b.items[0].kind, u"service"_s);
        QVERIFY(b.hasExtras());
        // The variant follows the service after a dot, and the add-ons are joined among themselves
        // behind one plus sign.
        QCOMPARE(b.serviceLabel(), u"剪髮・長髮＋護髮、洗髮"_s);
        QCOMPARE(dumped(b.fields), uR"({"pet":"貓"})"_s);
        // The extras must survive writing and reading, including the reported duration, which
        // cannot be worked out from the times.
        const Booking again = Booking::fromJson(b.toJson());
        QCOMPARE(again.items, b.items);
        QCOMPARE(again.reportedDurationMin, 75);
        QCOMPARE(again.variantId, 4);
        QCOMPARE(dumped(again.fields), dumped(b.fields));

        // A text that is not valid JSON gives an empty object; one damaged member must not make
        // the whole booking unreadable.
        QVERIFY(Booking::fromJson(parse("{\"fields\":\"{oops\"}")).fields.empty());
        // A single item that merely repeats the service is not an extra, so the label stays the
        // bare service name.
        const Booking plain = Booking::fromJson(parse(R"({"service_name":"剪髮","items":[{"name":"剪髮"}]})"));
        QVERIFY(!plain.hasExtras());
        QCOMPARE(plain.serviceLabel(), u"剪髮"_s);
    }

    void bookingCopyWith()
    {
        const Booking b = Booking::fromJson(parse(R"({"status":"pending","note":"n","reason":"r","amount":300})"));
        // An amount left out of the changes means keep it, so removing one takes a flag of its
        // own. The flag wins even when a new amount is given alongside.
        const Booking cleared = b.copyWith({.amount = 500, .clearAmount = true});
        QVERIFY(!cleared.amount);
        const Booking confirmed = b.copyWith({.status = u"confirmed"_s});
        QCOMPARE(confirmed.status, u"confirmed"_s);
        QCOMPARE(confirmed.note, u"n"_s);
        QCOMPARE(confirmed.reason, u"r"_s);
        QCOMPARE(confirmed.amount, 300);
        // Zero is an amount and must not be mistaken for one left out.
        QCOMPARE(b.copyWith({.amount = 0}).amount, 0);
    }

    void answers()
    {
        // Holds one of each case: a key no longer in the form, a list with a gap, a false, a blank
        // and a null.
        const Booking b = Booking::fromJson(
            parse(R"({"fields":{"gone":"舊答案","pet":["甲","","乙"],"kids":false,"blank":"  ","note":null}})"));
        QList<BookingFormField> form{question(u"kids"_s, u"帶小孩"_s), question(u"pet"_s, u"寵物"_s),
                                     question(u"blank"_s, u"空白"_s)};
        const QList<BookingFieldAnswer> got = b.answers(form);
        // Five values give three answers. Form questions come first in form order, although gone
        // is first in the record, then the leftover key, labelled by its key. The blank and the
        // null are skipped, but false is an answer.
        QCOMPARE(got.size(), 3);
        QCOMPARE((QStringList{got[0].key, got[0].label, got[0].valueText}), (QStringList{"kids", "帶小孩", "否"}));
        QCOMPARE((QStringList{got[1].key, got[1].label, got[1].valueText}), (QStringList{"pet", "寵物", "甲、乙"}));
        QCOMPARE((QStringList{got[2].key, got[2].label, got[2].valueText}), (QStringList{"gone", "gone", "舊答案"}));

        // When the record brings its own field_list, that wins over fields: 狗 is shown, not 貓. The
        // stray 3 is dropped, and an empty label falls back to the key, not to the form's label
        // 寵物.
        const Booking listed = Booking::fromJson(
            parse(R"({"fields":{"pet":"貓"},"field_list":[{"key":"pet","label":"","value_text":"狗"},3]})"));
        const QList<BookingFieldAnswer> kept = listed.answers(form);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].label, u"pet"_s);
        QCOMPARE(kept[0].valueText, u"狗"_s);
        QVERIFY(Booking::fromJson(parse("{}")).answers(form).isEmpty());
    }

    void formValueText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << QByteArray("null") << "";
        // Empty elements are left out of the joined text, but the others keep their blanks, so 乙
        // still has its leading space. A single text is trimmed, as the last row shows.
        QTest::newRow("list") << QByteArray(R"(["甲",""," 乙",2])") << "甲、 乙、2";
        QTest::newRow("true") << QByteArray("true") << "是";
        QTest::newRow("number") << QByteArray("2.5") << "2.5";
        QTest::newRow("integer") << QByteArray("7") << "7";
        QTest::newRow("text trimmed") << QByteArray(R"(" 貓 ")") << "貓";
    }

    void formValueText()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QCOMPARE(tovalia::formValueText(parse(value)), expected);
    }

    void statusVocabulary()
    {
        QCOMPARE(BookingStatus::label(u"checked_in"_s), u"已報到"_s);
        QCOMPARE(BookingStatus::describe(u"held"_s), u"顧客正在 LINE 內確認，逾時自動釋出"_s);
        // An unknown status shows its raw name as label but has no description, so a new status
        // stays visible without an invented explanation.
        QCOMPARE(BookingStatus::label(u"mystery"_s), u"mystery"_s);
        QCOMPARE(BookingStatus::describe(u"mystery"_s), QString());
        QVERIFY(Booking::fromJson(parse(R"({"status":"expired"})")).isInactive());
        // Not inactive does not mean taking up capacity: the peak test below expects a no_show
        // booking to count for nothing.
        QVERIFY(!Booking::fromJson(parse(R"({"status":"no_show"})")).isInactive());
    }

    // ---- Catalogue -----------------------------------------------------------------------

    void serviceExtras_data()
    {
        // Variants, add-on ids and staff adjustments are written together or not at all, depending
        // on whether the record that was read had them.
        QTest::addColumn<QByteArray>("service");
        QTest::addColumn<QString>("extras"); // the three keys as written, or "" when left out
        QTest::newRow("none sent") << QByteArray(R"({"name":"剪髮"})") << "";
        // One of the three keys is enough, even with a null value; the other two are then written
        // empty.
        QTest::newRow("variants null")
            << QByteArray(R"({"variants":null})") << R"([],[],{})";
        // Without resources to choose from, staff adjustments have no meaning and are written
        // empty, while the add-ons, here unpacked from a text, are kept.
        QTest::newRow("mode none drops staff")
            << QByteArray(R"({"resource_mode":"none","resource_ids":[3,5],"addon_ids":"[1]","staff_adjust":{"3":{"price":100,"minutes":5}}})")
            << R"([],[1],{})";
        // Staff ids are ordered as numbers: 2 comes before 10, which a text sort would reverse.
        // Entry 7 changes nothing and is dropped, a missing half is written as 0, and the "x"
        // among the variants is ignored.
        QTest::newRow("mode choose keeps staff")
            << QByteArray(R"({"resource_mode":"choose","staff_adjust":"{`10`:{`price`:5},`2`:{`minutes`:15},`7`:{}}","variants":[{"id":1,"name":"長","duration_min":90,"price":900},"x"]})")
            << R"([{"id":1,"name":"長","duration_min":90,"price":900}],[],{"2":{"price":0,"minutes":15},"10":{"price":5,"minutes":0}})";
    }

    void serviceExtras()
    {
        QFETCH(QByteArray, service);
        QFETCH(QString, extras);
        const Json j = Service::fromJson(parse(service)).toJson();
        QVERIFY(!j.contains("id"));
        if (extras.isEmpty()) {
            QVERIFY(!j.contains("variants") && !j.contains("addon_ids") && !j.contains("staff_adjust"));
            // Leaves this row only; the lookups below need the three keys to be there.
            return;
        }
        QCOMPARE(dumped(member(j, "variants")) + u',' + dumped(member(j, "addon_ids")) + u','
                     + dumped(member(j, "staff_adjust")),
                 extras);
        // Besides their content, the place of the three keys is fixed: last, in this order.
        QCOMPARE(keysOf(j).mid(keysOf(j).size() - 3), QStringList({"variants", "addon_ids", "staff_adjust"}));
    }

    void serviceReadingAndCopy()
    {
        // Many small rules in one record: capacity and maximum are raised to at least 1, the date
        // is trimmed, a null active counts as true, and the form keys lose their null and blank
        // but keep 1 as a text.
        const Service s = Service::fromJson(parse(
            R"({"id":9,"resource_mode":"none","resource_ids":"[3,5]","capacity":0,"max_quantity":-1,"window_from":" 2025-03-01 ","ask_phone":"","approval":"default","active":null,"form_field_keys":"[`a`,1,null,``]","staff_adjust":{"3":{"price":100}}})"));
        // The ids stay in memory although the mode is none, but are written as an empty list
        // further down.
        QCOMPARE(s.resourceIds, QList<qint64>({3, 5}));
        QCOMPARE(s.capacity, 1);
        QCOMPARE(s.maxQuantity, 1);
        QCOMPARE(s.windowFrom, u"2025-03-01"_s);
        // An empty value here means no setting of its own, which differs from false: it is written
        // as null below.
        QVERIFY(!s.askPhone);
        QVERIFY(s.active);
        QCOMPARE(s.approval, ApprovalMode::byDefault);
        QCOMPARE(s.formFieldKeys, QStringList({"a", "1"}));
        const Json j = s.toJson();
        QCOMPARE(dumped(member(j, "resource_ids")), u"[]"_s);
        QCOMPARE(dumped(member(j, "approval")), u"\"default\""_s);
        QCOMPARE(dumped(member(j, "ask_phone")), u"null"_s);

        // Sets the active flag and the sort position and carries the rest over. Under mode none
        // the copy holds no staff adjustments, yet extrasPresent still says that the record had
        // those keys, so they will be written.
        const Service copy = s.copyWith(false, 4);
        QCOMPARE(copy.id, 9);
        QVERIFY(!copy.active);
        QCOMPARE(copy.sort, 4);
        QCOMPARE(copy.resourceIds, QList<qint64>({3, 5}));
        QVERIFY(copy.staffAdjust.isEmpty());
        QVERIFY(copy.extrasPresent);
        QVERIFY(!Service::fromJson(parse("{}")).copyWith(true).extrasPresent);
    }

    void vocabularyParsing_data()
    {
        // One value goes through three parsers, each with its own fallback. The enums travel as
        // ints, which QtTest can print when a comparison fails.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("approval");
        QTest::addColumn<int>("type");
        QTest::newRow("capitals") << QByteArray(R"("AUTO")") << int(ResourceMode::none) << int(ApprovalMode::byDefault) << int(ResourceType::other);
        QTest::newRow("null") << QByteArray("null") << int(ResourceMode::none) << int(ApprovalMode::byDefault) << int(ResourceType::other);
        QTest::newRow("number") << QByteArray("5") << int(ResourceMode::none) << int(ApprovalMode::byDefault) << int(ResourceType::other);
        // The same word has two meanings: assign a resource automatically for the mode, confirm
        // automatically for the approval. In capitals, as in the first row, it matches neither.
        QTest::newRow("auto") << QByteArray(R"("auto")") << int(ResourceMode::autoAssign) << int(ApprovalMode::autoConfirm) << int(ResourceType::other);
        QTest::newRow("manual") << QByteArray(R"("manual")") << int(ResourceMode::none) << int(ApprovalMode::manual) << int(ResourceType::other);
        QTest::newRow("room") << QByteArray(R"("room")") << int(ResourceMode::none) << int(ApprovalMode::byDefault) << int(ResourceType::room);
    }

    void vocabularyParsing()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, mode);
        QFETCH(int, approval);
        QFETCH(int, type);
        QCOMPARE(int(parseResourceMode(parse(value))), mode);
        QCOMPARE(int(parseApprovalMode(parse(value))), approval);
        QCOMPARE(int(parseResourceType(parse(value))), type);
    }

    void serviceRangesAndForm()
    {
        Service s = Service::fromJson(parse(R"({"duration_min":45,"price":700})"));
        // Without variants both ends of the range are the service's own value.
        QCOMPARE(s.priceRange(), std::make_pair(qint64(700), qint64(700)));
        QCOMPARE(s.durationRange(), std::make_pair(qint64(45), qint64(45)));
        s.variants = ServiceVariant::listFrom(parse(R"([{"duration_min":30,"price":900},{"duration_min":90,"price":400}])"));
        // Price and duration are searched separately: the lowest price, 400, belongs to the
        // 90-minute variant, while the shortest time, 30, belongs to the one costing 900.
        QCOMPARE(s.priceRange(), std::make_pair(qint64(400), qint64(900)));
        QCOMPARE(s.durationRange(), std::make_pair(qint64(30), qint64(90)));

        const QList<BookingFormField> form{question(u"a"_s, u"甲"_s), question(u"b"_s, u"乙"_s), question(u"c"_s, u"丙"_s)};
        // No keys means that the whole form is asked.
        QCOMPARE(s.formFieldsOf(form).size(), 3);
        // The keys select but do not sort: c, a gives a, c, the order of the form.
        s.formFieldKeys = QStringList{"c", "a"};
        const QList<BookingFormField> asked = s.formFieldsOf(form);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].key, u"a"_s);
        QCOMPARE(asked[1].key, u"c"_s);
        // A list with nothing but unknown keys asks nothing. It must not be confused with the
        // empty list, which asks for everything.
        s.formFieldKeys = QStringList{"zz"};
        QVERIFY(s.formFieldsOf(form).isEmpty());
    }

    void resourceReading_data()
    {
        // Capacity never goes below 1. A missing or null active counts as active, while a text
        // that is not recognised, such as "no", switches it off.
        QTest::addColumn<QByteArray>("resource");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<bool>("active");
        QTest::newRow("capacity 0") << QByteArray(R"({"capacity":0})") << qint64(1) << true;
        QTest::newRow("active missing") << QByteArray(R"({"capacity":"3"})") << qint64(3) << true;
        QTest::newRow("active null") << QByteArray(R"({"active":null})") << qint64(1) << true;
        QTest::newRow("active no") << QByteArray(R"({"active":"no"})") << qint64(1) << false;
    }

    void resourceReading()
    {
        QFETCH(QByteArray, resource);
        QFETCH(qint64, capacity);
        QFETCH(bool, active);
        const Resource r = Resource::fromJson(parse(resource));
        QCOMPARE(r.capacity, capacity);
        QCOMPARE(r.active, active);
        QCOMPARE(r.type, ResourceType::other);
    }

    void resourceStaffBinding()
    {
        // A newly constructed resource is staff, whereas a record read without a type becomes
        // other, as the test above shows.
        QCOMPARE(Resource().type, ResourceType::staff);
        const Resource plain = Resource::fromJson(parse(R"({"id":1,"name":"A","type":"staff"})"));
        // A resource that was never bound leaves the key out altogether, which is different from
        // writing null.
        QVERIFY(!plain.toJson().contains("staff_member_id"));
        QCOMPARE(keysOf(plain.toJson()),
                 QStringList({"name", "type", "description", "capacity", "color", "active", "sort", "line_user_ids"}));

        const Resource bound = Resource::fromJson(
            parse(R"({"id":1,"type":"staff","staff_member_id":8,"staff_name":"小美","staff_line_name":"Mei"})"));
        QCOMPARE(dumped(member(bound.toJson(), "staff_member_id")), u"8"_s);
        // Changing the type to room does not erase the binding in memory, but it is written as
        // null, so the saved record ends up unbound.
        const Resource room = bound.copyWith({.type = ResourceType::room});
        QCOMPARE(dumped(member(room.toJson(), "staff_member_id")), u"null"_s);
        QCOMPARE(room.staffLineName, u"Mei"_s);
        QCOMPARE(room.id, 1);
        // Clearing wins over a new member id given in the same call, and takes both names with it
        // so that none is left without its owner.
        const Resource cleared = bound.copyWith({.staffMemberId = 9, .clearStaff = true});
        QVERIFY(!cleared.staffMemberId);
        QVERIFY(cleared.staffName.isEmpty() && cleared.staffLineName.isEmpty());
        // Joining the two words checks the name of the type and its counting word in one
        // comparison.
        QCOMPARE(labelOf(ResourceType::equipment) + measureWord(ResourceType::equipment), u"設備台"_s);
    }

    // ---- Closures, availability, customers ------------------------------------------------

    void closures()
    {
        // A start without an end is no usable range, so the closure covers the whole day and the
        // lone start is not written. The date is written as it came, while day() rolls 30 February
        // over to 2 March.
        const Closure day = Closure::fromJson(parse(R"({"id":3,"date":"2025-02-30","start":"10:00","created_at":1})"));
        QCOMPARE(day.timeLabel(), u"整天"_s);
        QCOMPARE(dumped(day.toJson()), uR"({"date":"2025-02-30","resource_id":null,"note":""})"_s);
        QCOMPARE(ymd(*day.day()), u"2025-03-02"_s);
        // With both ends present the closure is limited to those hours. The end is trimmed, and a
        // date that cannot be parsed is kept as text while day() gives nothing.
        const Closure hours = Closure::fromJson(parse(R"({"date":"x","start":"12:00","end":" 13:00 ","resource_id":"4","note":"n"})"));
        QCOMPARE(hours.timeLabel(), u"12:00–13:00"_s);
        QCOMPARE(dumped(hours.toJson()), uR"({"date":"x","start":"12:00","end":"13:00","resource_id":4,"note":"n"})"_s);
        QVERIFY(!hours.day());
    }

    void availability()
    {
        // A missing remaining count reads as 1, although two resources are listed. The time "9:5"
        // cannot be parsed and gives minute 0, but its text is written back unchanged.
        const AvailabilitySlot slot = AvailabilitySlot::fromJson(parse(R"({"time":"9:5","resource_ids":"[1,`2`]"})"));
        QCOMPARE(slot.remaining, 1);
        QCOMPARE(slot.minutes(), 0);
        QCOMPARE(dumped(slot.toJson()), uR"({"time":"9:5","resource_ids":[1,2],"remaining":1})"_s);
        QCOMPARE(AvailabilitySlot::fromJson(parse(R"({"time":"10:30"})")).minutes(), 630);

        const AvailabilityDay rolled = AvailabilityDay::fromJson(parse(R"({"date":"2025-2-30","count":"4"})"));
        QCOMPARE(rolled.day, date(2025, 3, 2));
        QCOMPARE(rolled.count, 4);
        // An unreadable date falls back to 1 January 1970 because this day is not optional, unlike
        // that of a closure.
        QCOMPARE(AvailabilityDay::fromJson(parse(R"({"date":"soon"})")).day, date(1970, 1, 1));
    }

    void customer()
    {
        // Values that look filled but are not usable: the birthday has slashes, which the date
        // parser refuses, the LINE id is blank, and one field is an empty text.
        const CustomerLite c = CustomerLite::fromJson(parse(
            R"({"id":12,"display_name":"Mei","email":"","birthday":"1990/01/02","line_user_id":"  ","fields":"{`vip`:false,`pet`:``,`size`:3}"})"));
        QCOMPARE(c.label(), u"Mei"_s);
        QVERIFY(!c.hasLine());
        // Without a name to show, the label is built from the id.
        QCOMPARE(CustomerLite::fromJson(parse(R"({"id":12})")).label(), u"顧客 #12"_s);
        const CustomerLite counted = CustomerLite::fromJson(parse(R"({"id":3,"visit_count":-3,"no_show_count":"-1"})"));
        QCOMPARE(counted.visitCount, 0); // counts are never shown below zero
        QCOMPARE(counted.noShowCount, 0);

        // Five questions, each with its own save target, so that one form shows which customer
        // data may be offered again.
        BookingFormField mail = question(u"mail"_s, u"信箱"_s);
        mail.saveToCustomer = SaveToCustomer::email;
        BookingFormField born = question(u"born"_s, u"生日"_s, FormFieldType::date);
        born.saveToCustomer = SaveToCustomer::birthday;
        BookingFormField vip = question(u"vip"_s, u"VIP"_s);
        vip.saveToCustomer = SaveToCustomer::field;
        BookingFormField pet = question(u"pet"_s, u"寵物"_s);
        pet.saveToCustomer = SaveToCustomer::field;
        BookingFormField size = question(u"size"_s, u"尺寸"_s);
        size.saveToCustomer = SaveToCustomer::note;
        const QList<BookingFormField> form{mail, born, vip, pet, size};
        // Just vip is left: the e-mail and pet are blank, the birthday is unreadable, and size is
        // saved to the note, from which nothing is prefilled although fields has a 3. The false is
        // kept, since it is a real answer.
        QCOMPARE(dumped(c.prefillFor(form)), uR"({"vip":false})"_s);

        const CustomerLite full = CustomerLite::fromJson(
            parse(R"({"email":"a@b.tw","birthday":"1990-01-02","line_user_id":"U1","fields":{"pet":"貓"}})"));
        QVERIFY(full.hasLine());
        // The values are filed under the keys of the questions, mail and born, and not under the
        // names they have in the customer record.
        QCOMPARE(dumped(full.prefillFor(form)), uR"({"mail":"a@b.tw","born":"1990-01-02","pet":"貓"})"_s);
    }

    // ---- Ranges ----------------------------------------------------------------------------

    void mergeRanges_data()
    {
        QTest::addColumn<QList<TimeRange>>("ranges");
        QTest::addColumn<QList<TimeRange>>("expected");
        // The input need not be sorted. 600 to 720 and 720 to 780 share an end point and become
        // one range, while 900 lies beyond 780 and stays apart.
        QTest::newRow("touching merge")
            << QList<TimeRange>{{900, 960}, {720, 780}, {600, 720}} << QList<TimeRange>{{600, 780}, {900, 960}};
        // Ranges that start before 0, end after 1440 or run backwards are dropped whole and not
        // cut to the day, so the full day alone remains.
        QTest::newRow("invalid dropped")
            << QList<TimeRange>{{-10, 60}, {60, 1441}, {700, 650}, {0, 1440}} << QList<TimeRange>{{0, 1440}};
        QTest::newRow("contained") << QList<TimeRange>{{600, 900}, {650, 700}} << QList<TimeRange>{{600, 900}};
        QTest::newRow("empty range dropped") << QList<TimeRange>{{600, 600}} << QList<TimeRange>{};
    }

    void mergeRanges()
    {
        QFETCH(QList<TimeRange>, ranges);
        QFETCH(QList<TimeRange>, expected);
        QCOMPARE(tovalia::mergeRanges(ranges), expected);
    }

    void timeRangeValue()
    {
        // A valid range starts before it ends and may end at 1440; one of no length is invalid
        // even at the edge of the day.
        QVERIFY(TimeRange({0, 1440}).isValid());
        QVERIFY(!TimeRange({1440, 1440}).isValid());
        QCOMPARE(qHash(TimeRange{600, 720}), qHash(TimeRange{600, 720}));
        // Equal ranges must hash alike for the set to recognise the repeat, so two of the three
        // remain.
        QSet<TimeRange> set{{600, 720}, {600, 720}, {600, 721}};
        QCOMPARE(set.size(), 2);
    }

    void peakConcurrentQuantity_data()
    {
        QTest::addColumn<QList<Booking>>("bookings");
        QTest::addColumn<qint64>("peak");
        const QDateTime t10 = utc(2025, 3, 7, 2, 0);
        QTest::newRow("none") << QList<Booking>{} << qint64(0);
        // The second booking starts as the first one ends. The end is counted before the start at
        // the same instant, so the peak is 2 and not 3.
        QTest::newRow("end releases before start")
            << QList<Booking>{booking(u"confirmed"_s, 2, t10, t10.addSecs(3600)),
                              booking(u"pending"_s, 1, t10.addSecs(3600), t10.addSecs(7200))}
            << qint64(2);
        // Both run between 3600 and 5400 seconds, giving 1 + 2 = 3. A held booking takes up
        // capacity like a confirmed one.
        QTest::newRow("overlap adds up")
            << QList<Booking>{booking(u"confirmed"_s, 1, t10, t10.addSecs(5400)),
                              booking(u"held"_s, 2, t10.addSecs(3600), t10.addSecs(7200))}
            << qint64(3);
        // Neither the 5 cancelled nor the 4 who did not come count; the completed booking still
        // does.
        QTest::newRow("cancelled counts nothing")
            << QList<Booking>{booking(u"cancelled"_s, 5, t10, t10.addSecs(3600)),
                              booking(u"no_show"_s, 4, t10, t10.addSecs(3600)),
                              booking(u"completed"_s, 1, t10, t10.addSecs(3600))}
            << qint64(1);
        // In a running sum over starts and ends, the end of this booking would come first and pull
        // the sum down to -2, hiding the real peak of 2. It has to be left out entirely.
        QTest::newRow("a booking ending before its start occupies nothing")
            << QList<Booking>{booking(u"confirmed"_s, 2, t10, t10.addSecs(3600)),
                              booking(u"confirmed"_s, 2, t10.addSecs(7200), t10.addSecs(-3600))}
            << qint64(2);
        // Start and end coincide, so the 5 are never present; counted at their start, they would
        // raise the peak to 7.
        QTest::newRow("a booking of no length occupies nothing")
            << QList<Booking>{booking(u"confirmed"_s, 2, t10, t10.addSecs(3600)), booking(u"held"_s, 5, t10, t10)}
            << qint64(2);
    }

    void peakConcurrentQuantity()
    {
        QFETCH(QList<Booking>, bookings);
        QFETCH(qint64, peak);
        QCOMPARE(tovalia::peakConcurrentQuantity(bookings), peak);
    }
};

// Creates a main function without a GUI application, so the tests run without a display. The moc
// output is included after it because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestBookingModels)
#include "tst_booking_models.moc"
