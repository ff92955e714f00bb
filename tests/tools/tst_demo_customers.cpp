#include "demo_data.h"
#include "demo_inbox.h"
#include "fake_customer_store.h"
#include "models/customer/customer_models.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestDemoCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<demo::DemoService> service;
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
        const QDateTime now = QDateTime::currentDateTime();
        for (qint64 id : inbox->store()->conversationIds()) {
            const Conversation c = Conversation::fromJson(inbox->store()->conversation(id));
            const auto customerId = customers->customerOfLineUser(c.lineUserId);
            if (!customerId) {
                withoutRecord.append(c.lineUserId);
                continue;
            }
            CustomerDetail d;
            d.customer = Customer::fromJson(customers->customer(*customerId));
            d.bookings = CustomerDetail::fromJson({{"bookings", customers->bookings(*customerId)}}).bookings;
            longHistory = longHistory || d.past(now).size() > kPastShown;
            blocked = blocked || d.customer.blocked;
            tagged = tagged || !d.customer.tags.isEmpty();
            staff = staff || c.staffMemberId.has_value();
        }
        QVERIFY(withoutRecord.contains(QStringLiteral("Udemo210")));
        QVERIFY(longHistory && blocked && staff && tagged);
    }

private:
    static constexpr int kPastShown = 5;
};

QTEST_MAIN(TestDemoCustomers)
#include "tst_demo_customers.moc"
