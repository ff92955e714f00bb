/*
 * Checks that demo::seedScale adds exactly as many AI documents and missed questions as it is
 * asked for, and that the console's readers can take them. Each test makes its own DemoService and
 * reaches the AI service of shop ws-demo-1 through aiOf. Sizes are measured against what was there
 * before seeding, so the hand-made records can change without a change here.
 */
#include "demo_data.h"
#include "demo_scale.h"
#include "fake_ai_service.h"
#include "models/ai/ai_models.h"

#include <QtTest>

using namespace tovalia;
using demo::DemoService;

// The AI lists at a busy shop's size, as the console's readers take them.
class TestDemoAiScale : public QObject {
    Q_OBJECT

    static test::FakeAiService *aiOf(DemoService &service)
    {
        demo::DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
        // Null when there is no such shop; the first test checks for that before it seeds.
        return shop ? shop->ai.data() : nullptr;
    }

private Q_SLOTS:
    // The records come on top of the hand-made ones, each one the console can read, of every kind
    // the lists show, with times in the past, the same on every start.
    void scaleAddsDocumentsAndQuestions()
    {
        DemoService service;
        test::FakeAiService *ai = aiOf(service);
        QVERIFY(ai);
        // Taken from the shop's cloud before seeding, as the latest time a record may carry.
        const qint64 now = service.shop(QStringLiteral("ws-demo-1"))->cloud.nowSecs();
        const size_t docsBefore = ai->docs().size();
        const size_t missesBefore = ai->misses().size();
        demo::seedScale(service, {.kbDocuments = 500, .misses = 400});
        QCOMPARE(ai->docs().size(), docsBefore + 500);
        QCOMPARE(ai->misses().size(), missesBefore + 400);

        // Wrapped in "items", the shape the list reader parses. A record lost in reading would
        // leave the count below short.
        const KbList list = KbList::fromJson(Json{{"items", ai->docs()}});
        QCOMPARE(list.items.size(), qsizetype(docsBefore + 500));
        QSet<qint64> ids;
        int files = 0, disabled = 0, noName = 0;
        for (const KbDoc &d : list.items) {
            ids.insert(d.id);
            noName += d.title.isEmpty() ? 1 : 0;
            files += d.isFile() ? 1 : 0;
            disabled += d.active() ? 0 : 1;
            QVERIFY(d.chars > 0);
            QVERIFY(d.updatedAt && *d.updatedAt <= now && *d.updatedAt >= d.createdAt.value_or(0));
        }
        // The set drops repeats, so equal sizes prove that no new id clashes with another or with
        // a hand-made one.
        QCOMPARE(ids.size(), list.items.size());
        QCOMPARE(noName, 0);
        // Wide ranges rather than exact counts: both kinds must be well represented, but the mix
        // may shift.
        QVERIFY(files > 50 && files < 450);
        QVERIFY(disabled > 20 && disabled < 250);

        QSet<qint64> missIds;
        QHash<QString, int> byStatus;
        int hot = 0;
        for (const Json &m : ai->misses()) {
            const AiMiss miss = AiMiss::fromJson(m);
            missIds.insert(miss.id);
            ++byStatus[miss.status];
            // The whole condition comes before the ?:, so an open question asked three times adds
            // 1 and a resolved one asked five times adds 0.
            hot += miss.count >= 3 && miss.status == QLatin1String("open") ? 1 : 0;
            QVERIFY(!miss.question.isEmpty());
            QVERIFY(miss.lastAt && *miss.lastAt <= now && *miss.lastAt >= miss.createdAt.value_or(0));
        }
        QCOMPARE(missIds.size(), qsizetype(missesBefore + 400));
        QVERIFY(byStatus.value("open") > 200);
        QVERIFY(byStatus.value("resolved") > 20);
        QVERIFY(byStatus.value("ignored") > 10);
        QVERIFY(hot > 50);

        // A second service seeded with the same sizes must hold the same records; the first
        // document and the last question stand for the rest.
        DemoService again;
        demo::seedScale(again, {.kbDocuments = 500, .misses = 400});
        QCOMPARE(aiOf(again)->docs().front()["title"], ai->docs().front()["title"]);
        QCOMPARE(aiOf(again)->misses().back()["question"], ai->misses().back()["question"]);
    }

    // Sizes of 0 add nothing.
    void noScaleNoRecords()
    {
        DemoService service;
        // Copies, not references, so they keep the state from before the seeding.
        const Json docs = aiOf(service)->docs();
        const Json misses = aiOf(service)->misses();
        demo::seedScale(service, {});
        QCOMPARE(aiOf(service)->docs(), docs);
        QCOMPARE(aiOf(service)->misses(), misses);
    }
};

QTEST_MAIN(TestDemoAiScale)
#include "tst_demo_ai_scale.moc"
