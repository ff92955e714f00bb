/*
 * Checks that a demo shop's customer register, its inbox and its bookings tell one consistent
 * story, with enough variety to show each case a customer screen has. The tests walk from
 * conversations to customers and from customers to bookings and conversations, turning the fakes'
 * JSON into the application's own models on the way. Each test starts from a new DemoService, and
 * both fakes are borrowed from its first shop. Most checks are ranges or "at least one"
 * conditions, so the demo data can change a little without breaking them.
 */
#include "demo_data.h"
#include "demo_inbox.h"
#include "demo_bookings.h"
#include "fake_customer_search.h"
#include "fake_customer_store.h"
#include "models/customer/customer_models.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestDemoCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<demo::DemoService> service;
    // Both pointers are borrowed from the shop inside the service, so they are good only until
    // cleanup and are fetched again by init.
    demo::DemoInbox *inbox = nullptr;
    FakeCustomerStore *customers = nullptr;

private Q_SLOTS:
    void init()
    {
        service = std::make_unique<demo::DemoService>();
        demo::DemoShop *shop = service->shop(QStringLiteral("ws-demo-1"));
        QVERIFY(shop);
        inbox = demo::DemoInbox::of(shop->cloud);
        customers = shop->cloud.findChild<FakeCustomerStore *>();
        QVERIFY(inbox && customers);
    }
    void cleanup() { service.reset(); }

    void recordsBesideTheInbox()
    {
        QStringList withoutRecord;
        bool longHistory = false, blocked = false, staff = false, tagged = false;
        // One moment is taken for the whole loop, so that each booking is sorted into past or
        // upcoming against the same time.
        const QDateTime now = QDateTime::currentDateTime();
        for (qint64 id : inbox->store()->conversationIds()) {
            const Conversation c = Conversation::fromJson(inbox->store()->conversation(id));
            const auto customerId = customers->customerOfLineUser(c.lineUserId);
            // A LINE user may write without being in the register. Such a conversation is noted
            // and skipped, as there is no customer id to look up.
            if (!customerId) {
                withoutRecord.append(c.lineUserId);
                continue;
            }
            CustomerDetail d;
            d.customer = Customer::fromJson(customers->customer(*customerId));
            // Only the list of bookings is kept from this parse; the customer was set from its own
            // record one step earlier.
            d.bookings = CustomerDetail::fromJson({{"bookings", customers->bookings(*customerId)}}).bookings;
            // With kPastShown at 5, a customer needs at least 6 past bookings to count as a long
            // history.
            longHistory = longHistory || d.past(now).size() > kPastShown;
            blocked = blocked || d.customer.blocked;
            tagged = tagged || !d.customer.tags.isEmpty();
            staff = staff || c.staffMemberId.has_value();
        }
        QVERIFY(withoutRecord.contains(QStringLiteral("Udemo210")));
        // The four flags may come from four different conversations; no single customer has to
        // meet them all.
        QVERIFY(longHistory && blocked && staff && tagged);
    }

    // One register for the shop: the inbox's records, the bookings' customers and the rest, about
    // three roster pages.
    void oneRegisterOfAboutThreePages()
    {
        const Json all = customers->customers();
        QVERIFY(all.size() > 100 && all.size() <= 150);
        // Offset 100 with a limit of 50 asks for the third page. The range above guarantees it
        // holds between 1 and 50 customers.
        const Json lastPage = searchCustomers(all, CustomerSearch{.limit = 50, .offset = 100});
        // The total counts all matches, not the customers on this page, so a pager can rely on it
        // from whichever page it stands on.
        QCOMPARE(qint64(member(lastPage, "total").get<qint64>()), qint64(all.size()));
        QVERIFY(!member(lastPage, "items").empty());

        QSet<QString> tags;
        int blocked = 0, answered = 0, ahead = 0, withConversation = 0;
        const QDateTime now = QDateTime::currentDateTime();
        for (const Json &json : all) {
            const Customer c = Customer::fromJson(json);
            for (const QString &t : c.tags)
                tags.insert(t);
            // Each bool adds 0 or 1, which turns these sums into counts of customers.
            blocked += c.blocked;
            // Either answer is enough, and a customer with both still counts once.
            answered += c.fields.contains("favorite_roast") || c.fields.contains("cups_per_week");
            CustomerDetail d = CustomerDetail::fromJson({{"bookings", customers->bookings(c.id)}});
            ahead += !d.upcoming(now).isEmpty();
            withConversation += customers->conversationOf(c.id).has_value();
        }
        for (const char *tag : {"VIP", "回頭客", "新客"})
            QVERIFY2(tags.contains(QString::fromUtf8(tag)), tag);
        QVERIFY(blocked >= 2 && blocked <= 8);
        QVERIFY(answered >= 10);
        QVERIFY(ahead >= 10);
        QVERIFY(withConversation >= 5);
        // The bookings' customers are among them, with their bookings.
        QVERIFY(customers->customer(demo::demo_ids::kFirstCustomer).is_object());
        QVERIFY(!customers->bookings(demo::demo_ids::kFirstCustomer).empty());
    }

    // One person stands twice, once from a telephone booking and once from LINE, to be merged;
    // 李小姐 has bookings and a conversation, for the two-step delete and the way to the inbox.
    void detailStories()
    {
        const Json all = customers->customers();
        QHash<QString, QList<Customer>> byPhone;
        for (const Json &json : all) {
            const Customer c = Customer::fromJson(json);
            // Customers without a phone are left out, or they would all share the empty key and
            // look like one group.
            if (!c.phone.isEmpty())
                byPhone[c.phone].append(c);
        }
        bool pair = false;
        // A pair is exactly two customers on one phone number, one with LINE and one without, at
        // least one of them from a booking. Three records on the same number would not count.
        for (const QList<Customer> &same : std::as_const(byPhone))
            pair = pair
                || (same.size() == 2 && same[0].hasLine() != same[1].hasLine()
                    && (same[0].source == u"booking" || same[1].source == u"booking"));
        QVERIFY(pair);
        // The search stops at the first customer of this name, so the bookings and the
        // conversation must both belong to that record.
        const auto lee = std::find_if(all.begin(), all.end(),
                                      [](const Json &c) { return jsonString(member(c, "name")) == u"李小姐"; });
        QVERIFY(lee != all.end());
        const qint64 leeId = member(*lee, "id").get<qint64>();
        QVERIFY(!customers->bookings(leeId).empty());
        QVERIFY(customers->conversationOf(leeId).has_value());
    }

private:
    static constexpr int kPastShown = 5;
};

QTEST_MAIN(TestDemoCustomers)
#include "tst_demo_customers.moc"
