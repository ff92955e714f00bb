#include "widgets/common/kit_text.h"
#include "widgets/common/shared_quota.h"

#include <QtTest>

using namespace tovalia;

class TestSharedQuota : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<double>("own");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QList<SharedQuotaPart>>("parts");
        QTest::addColumn<double>("others");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("partial");
        QTest::newRow("one sibling unknown")
            << 3000.0 << 10000.0
            << QList<SharedQuotaPart>{{"ws-2", "二店", 4500.0}, {"ws-3", "三店", std::nullopt}} << 4500.0 << 2500.0
            << 75.0 << true;
        QTest::newRow("over the limit") << 9000.0 << 10000.0 << QList<SharedQuotaPart>{{"ws-2", "二店", 2000.0}}
                                        << 2000.0 << 0.0 << 100.0 << false;
        QTest::newRow("no limit") << 10.0 << 0.0 << QList<SharedQuotaPart>{{"ws-2", "二店", 5.0}} << 5.0 << 0.0 << 0.0
                                  << false;
    }

    void figures()
    {
        QFETCH(double, own);
        QFETCH(double, limit);
        QFETCH(QList<SharedQuotaPart>, parts);
        QFETCH(double, others);
        QFETCH(double, remaining);
        QFETCH(double, percent);
        QFETCH(bool, partial);
        const SharedQuota q(own, limit, parts);
        QCOMPARE(q.othersUsed(), others);
        QCOMPARE(q.total(), own + others);
        QCOMPARE(q.remaining(), remaining);
        QCOMPARE(q.percent(), percent);
        QCOMPARE(q.partial(), partial);
    }

    void texts()
    {
        const SharedQuota q(2999.5, 10000, {{"ws-2", "二店", 4500.4}, {"ws-3", "", std::nullopt}});
        QCOMPARE(q.summary(), "此 Cloudflare 帳號今天共用 7,500／10,000 Neurons（本官方帳號 3,000、其他 2 個官方帳號 4,500）");
        QCOMPARE(q.othersText(), "其他官方帳號：二店 4,500、（未命名店家）（無法取得）");
        SharedQuotaNote note(q);
        QCOMPARE(note.summaryView()->text(), q.summary());
        QVERIFY(note.summaryView()->toolTip().contains("（未命名店家）（無法取得）"));
        QCOMPARE(note.partialView()->text(), "部分官方帳號的用量無法取得");
        QVERIFY(!SharedQuotaNote(SharedQuota(1, 10, {{"ws-2", "二店", 1.0}})).partialView());
    }

    void controllerCombinesNothingYet()
    {
        SharedQuotaController controller(nullptr, {}, nullptr);
        QVERIFY(!controller.combine(100, 10000));
    }
};

QTEST_MAIN(TestSharedQuota)
#include "tst_shared_quota.moc"
