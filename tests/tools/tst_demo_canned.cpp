/*
 * Checks the canned replies of one demo shop and a contact who blocked it, by calling the fake
 * objects behind the shop directly. A fresh DemoService is built before each test and dropped
 * after it, so no test sees what another changed. The fakes are reached through the shop's cloud,
 * either as a child object or through DemoInbox::of, and their JSON is read with member and
 * jsonString.
 */
#include "demo_canned.h"
#include "demo_data.h"
#include "demo_inbox.h"
#include "models/inbox/inbox_models.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestDemoCanned : public QObject {
    Q_OBJECT

    std::unique_ptr<demo::DemoService> service;
    demo::DemoShop *shop = nullptr;
private Q_SLOTS:
    void init()
    {
        service = std::make_unique<demo::DemoService>();
        shop = service->shop(QStringLiteral("ws-demo-1"));
        // A failure here makes QtTest skip the test function, so the tests can use the pointer
        // unchecked.
        QVERIFY(shop);
    }
    void cleanup() { service.reset(); }

    void repliesInTwoCategoriesAndOneWithout()
    {
        auto *canned = shop->cloud.findChild<FakeCannedReplies *>();
        QVERIFY(canned);
        QSet<QString> categories;
        int uncategorised = 0;
        int withShortcut = 0;
        const Json items = canned->items();
        for (const Json &item : items) {
            const QString c = jsonString(member(item, "category"));
            if (c.isEmpty())
                ++uncategorised;
            else
                categories.insert(c);
            if (!jsonString(member(item, "shortcut")).isEmpty())
                ++withShortcut;
        }
        QCOMPARE(int(items.size()), 8);
        QCOMPARE(categories.size(), 2);
        QCOMPARE(uncategorised, 1);
        // Integer division makes this strict: with 8 replies, at least 5 need a shortcut.
        QVERIFY(withShortcut > int(items.size()) / 2);
    }

    void renderFillsAndReportsMissing_data()
    {
        QTest::addColumn<qint64>("conversation");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("with a booking") << qint64(201) << QStringList{};
        QTest::newRow("without bookings") << qint64(202) << QStringList{"{下次預約}"};
    }

    void renderFillsAndReportsMissing()
    {
        QFETCH(qint64, conversation);
        QFETCH(QStringList, missing);
        auto *canned = shop->cloud.findChild<FakeCannedReplies *>();
        QVERIFY(canned);
        const Json reply = canned->fill(QStringLiteral("{顧客名}，{店名} {電話} {今天} {下次預約}"), conversation);
        const QString text = jsonString(member(reply, "text"));
        // Holds for both rows: a placeholder without a value must leave the text too, and is
        // reported by its braced name in "missing" instead.
        QVERIFY2(!text.contains(u'{'), qPrintable(QString::fromUtf8(dumpJson(reply))));
        QVERIFY2(text.contains(QStringLiteral("小島咖啡")), dumpJson(reply).constData());
        QCOMPARE(lenientTextList(member(reply, "missing")), missing);
    }

    void aCustomerWhoBlockedTheShop()
    {
        demo::DemoInbox *inbox = demo::DemoInbox::of(shop->cloud);
        QVERIFY(inbox);
        const Json c = inbox->store()->conversation(demo::kBlockedConversation);
        // The conversation gives only the LINE user id; whether that person still follows the shop
        // is read from the contact.
        const Contact contact = Contact::fromJson(inbox->store()->contact(jsonString(member(c, "line_user_id"))));
        QVERIFY(!contact.followed);
    }
};

QTEST_MAIN(TestDemoCanned)
#include "tst_demo_canned.moc"
