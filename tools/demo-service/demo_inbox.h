// The inbox of the main demo shop: conversations in every state with messages of every kind, a
// customer who keeps writing (each message opens a 30-second reply window), and the hand-overs
// that the shop's notification script announces.
#pragma once

#include <string>

#include "fake_inbox_store.h"

#include <QObject>
#include <QTimer>

namespace tovalia::demo {

class DemoInbox : public QObject {
    Q_OBJECT
public:
    // The conversation the simulated customer writes in.
    static constexpr qint64 kCustomerConversation = 201;
    // A new LINE friend with a picture and no customer record: the panel saves to the contact.
    static constexpr qint64 kNewFriendConversation = 210;
    // A customer chatting with the AI whose LINE profile has no display name.
    static constexpr qint64 kNamelessConversation = 306;
    static constexpr int kReplyWindowSecs = 30;
    static constexpr int kMinGapSecs = 20;
    static constexpr int kMaxGapSecs = 40;

    // Seeds `cloud`'s inbox and starts the customer; `cloud` owns the result.
    static DemoInbox *serve(test::FakeCloudService &cloud);
    // The inbox served on `cloud`, or null.
    static DemoInbox *of(test::FakeCloudService &cloud);

    test::FakeInboxStore *store() const { return m_store; }
    const QTimer &customerTimer() const { return m_customer; }
    // The simulated customer writes no more (for a console measured idle).
    void silenceCustomer() { m_customer.stop(); }

    // A customer asks for a person in conversation `id`: the question arrives and the
    // conversation waits for a person.
    void handOver(qint64 id, const QString &question);

public Q_SLOTS:
    // The simulated customer's next message; the next one follows in 20 to 40 seconds.
    void customerWrites();

private:
    explicit DemoInbox(test::FakeCloudService &cloud);
    void seed();
    void scheduleCustomer();

    test::FakeCloudService &m_cloud;
    test::FakeInboxStore *m_store;
    QTimer m_customer;
    int m_written = 0;
};

// Hands conversation `id` of the inbox on `cloud` over to a person, when `cloud` serves one.
void handOverConversation(test::FakeCloudService &cloud, qint64 id, const QString &question);

// The LINE user id of the customers chatting with the AI (conversations 301 to 306): "U" and 32
// lower-case hexadecimal digits, the same on every run.
std::string demoLineUserId(qint64 conversation);

} // namespace tovalia::demo
