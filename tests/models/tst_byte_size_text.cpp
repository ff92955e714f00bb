/*
 * Checks how a byte count is worded, with rows on both sides of each point where the unit or the
 * number of decimals changes.
 */
#include "models/byte_size_text.h"

#include <QtTest>

using namespace tovalia;

class TestByteSizeText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("last byte count") << qint64(1023) << "1023 B";
        QTest::newRow("first kilobyte") << qint64(1024) << "1.0 KB";
        // 10239 / 1024 is 9.999, which rounds to 10.0. The decimal is decided by the bytes, before
        // rounding.
        QTest::newRow("one decimal below 10 KB") << qint64(10239) << "10.0 KB";
        QTest::newRow("whole from 10 KB") << qint64(10240) << "10 KB";
        // 1023.999 rounds to 1024 but stays in KB, because the unit is also chosen before
        // rounding.
        QTest::newRow("last kilobytes") << qint64(1048575) << "1024 KB";
        QTest::newRow("first megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("upload limit") << qint64(10485760) << "10.0 MB";
        QTest::newRow("over the limit") << qint64(10485761) << "10.0 MB";
        // Megabytes keep their decimal above 10 as well: 12000000 / 1048576 is 11.44.
        QTest::newRow("twelve million") << qint64(12000000) << "11.4 MB";
    }
    void text()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(byteSizeText(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestByteSizeText)
#include "tst_byte_size_text.moc"
