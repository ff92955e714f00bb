#include "core/reply_order.h"

#include <QtTest/QTest>

using namespace tovalia;

class TestReplyOrder : public QObject {
    Q_OBJECT

private slots:
    // Each row sends requests in order ("r" a read, "w" a write), then lets their replies arrive
    // in the given order; `applied` lists the replies that may change what is shown.
    void arrivals_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QList<int>>("arrival");
        QTest::addColumn<QList<int>>("applied");
        QTest::newRow("in order") << "rr" << QList<int>{0, 1} << QList<int>{0, 1};
        QTest::newRow("older read after newer") << "rr" << QList<int>{1, 0} << QList<int>{1};
        QTest::newRow("read sent before a write lands after it")
            << "rw" << QList<int>{1, 0} << QList<int>{1};
        QTest::newRow("read sent before a write lands before it")
            << "rw" << QList<int>{0, 1} << QList<int>{1};
        QTest::newRow("read sent after a write") << "wr" << QList<int>{0, 1} << QList<int>{0, 1};
        QTest::newRow("older write after newer") << "ww" << QList<int>{1, 0} << QList<int>{1};
        QTest::newRow("read after write, write last") << "wr" << QList<int>{1, 0} << QList<int>{1};
    }
    void arrivals()
    {
        QFETCH(QString, sent);
        QFETCH(QList<int>, arrival);
        QFETCH(QList<int>, applied);
        ReplyOrder order;
        QList<ReplyOrder::Ticket> tickets;
        for (QChar c : sent)
            tickets << (c == u'w' ? order.write() : order.read());
        QList<int> got;
        for (int i : arrival)
            if (order.accept(tickets[i]))
                got << i;
        QCOMPARE(got, applied);
    }

    void failedWriteLeavesOrderAndResetDropsAll()
    {
        ReplyOrder order;
        const auto write = order.write();
        QVERIFY(order.writeInFlight());
        const auto read = order.read();
        // The write failed: it is never accepted, and the later read still applies.
        QVERIFY(order.accept(read));
        QVERIFY(!order.writeInFlight());
        QVERIFY(!order.isCurrent(write));

        const auto pending = order.read();
        order.reset();
        QVERIFY(!order.accept(pending));
        QVERIFY(order.accept(order.read()));
    }
};

QTEST_GUILESS_MAIN(TestReplyOrder)
#include "tst_reply_order.moc"
