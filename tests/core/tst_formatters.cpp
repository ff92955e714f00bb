/*
 * Pins the exact text that fmtInt, fmtMoney, fmtDate and fmtDateTime produce, including what
 * stands in for a missing value. Integer formatting runs from a table; money and dates are checked
 * directly in one slot.
 */
#include "core/formatters.h"

#include <QTimeZone>
#include <QtTest>

using namespace tovalia;

class TestFormatters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fmtInt_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("text");
        // The type is spelled out in each row because Qt Test requires a value to have exactly the
        // type of its column.
        QTest::newRow("none") << std::optional<double>() << "0";
        QTest::newRow("millions") << std::optional<double>(1234567) << "1,234,567";
        QTest::newRow("999") << std::optional<double>(999) << "999";
        // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3. Rounding halves to even
        // would give 2 and -2.
        QTest::newRow("half up") << std::optional<double>(2.5) << "3";
        QTest::newRow("half away from zero") << std::optional<double>(-2.5) << "-3";
        QTest::newRow("negative grouped") << std::optional<double>(-1234) << "-1,234";
        QTest::newRow("small") << std::optional<double>(0.4) << "0";
        // Rounding -0.4 yields a negative zero, whose sign must not show as "-0".
        QTest::newRow("negative rounds to zero") << std::optional<double>(-0.4) << "0";
        // 1e20 lies beyond the 64-bit integer range of about 9.2e18, so the digits cannot come
        // from a qint64.
        QTest::newRow("huge") << std::optional<double>(1e20) << "100,000,000,000,000,000,000";
        QTest::newRow("not finite") << std::optional<double>(qInf()) << "—";
    }
    void fmtInt()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, text);
        // The qualification is needed: inside the class the plain name finds this slot, which
        // hides the function under test.
        QCOMPARE(tovalia::fmtInt(value), text);
    }

    void fmtMoneyAndDates()
    {
        QCOMPARE(fmtMoney(-50), QStringLiteral("NT$ -50"));
        QCOMPARE(fmtMoney(1200), QStringLiteral("NT$ 1,200"));
        // A missing amount reads as 0, while a missing date below reads as a dash.
        QCOMPARE(fmtMoney(std::nullopt), QStringLiteral("NT$ 0"));
        // Month, day, hour and minute all have one digit here, so missing zero padding would show.
        const QDateTime morning(QDate(2025, 3, 5), QTime(9, 7));
        QCOMPARE(fmtDate(morning), QStringLiteral("2025/03/05"));
        QCOMPARE(fmtDateTime(morning), QStringLiteral("2025/03/05 09:07"));
        QCOMPARE(fmtDateTime(QDateTime(QDate(2025, 3, 5), QTime(18, 30))), QStringLiteral("2025/03/05 18:30"));
        QCOMPARE(fmtDateTime(morning).size(), 16);
        QCOMPARE(fmtDate(morning).size(), 10);
        QCOMPARE(fmtDateTime(std::nullopt), QStringLiteral("—"));
        // The fields as given: no zone conversion.
        const QDateTime taipei(QDate(2025, 3, 5), QTime(23, 30), QTimeZone(8 * 3600));
        // 23:30 at eight hours ahead is 15:30 UTC, so a conversion on a machine set to UTC would
        // print 15:30.
        QCOMPARE(fmtDateTime(taipei), QStringLiteral("2025/03/05 23:30"));
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
