/*
 * Checks the demo shop's inbox from two sides: straight from its store, and over HTTP as a client
 * of the shop's cloud sees it. A new DemoService is built before each test and dropped after it,
 * so writes, added records and store switches do not reach the next test. The cloud takes its time
 * from a field of the fixture, which lets a test move time forward by hand. Tests that use HTTP or
 * picture addresses call start() first; the others read the seeded store without a listening
 * server. Records pass through the console's own model readers, so a record those cannot read
 * shows up here too.
 */
#include "demo_data.h"
#include "demo_inbox.h"
#include "demo_scale.h"
#include "models/inbox/inbox_models.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using demo::DemoInbox;
using demo::DemoService;

class TestDemoInbox : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoService> service;
    // Not deleted here. init looks it up again for each new service, so a pointer kept from an
    // earlier test must not be used.
    DemoInbox *inbox = nullptr;
    // Seconds, standing still until a test moves it, so times can be compared exactly. init does
    // not set it back: the 100 seconds added in customerOpensReplyWindow stay for the tests that
    // run later. Compare with `now`, not with this starting number.
    qint64 now = 1'765'000'000;

    // Parses each stored record anew on every call, so a list taken before a write does not show
    // that write; call it again to see the change.
    QList<Conversation> conversations() const
    {
        QList<Conversation> out;
        for (qint64 id : inbox->store()->conversationIds())
            out.append(Conversation::fromJson(inbox->store()->conversation(id)));
        return out;
    }
    QList<Message> allMessages() const
    {
        QList<Message> out;
        // readMessages expects a reply with its messages under "items", so the bare array from the
        // store is wrapped in that shape first.
        for (qint64 id : inbox->store()->conversationIds())
            out.append(readMessages(Json{{"items", inbox->store()->messages(id)}}));
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function, and a failed check here keeps that test from
    // running.
    void init()
    {
        service = std::make_unique<DemoService>();
        demo::DemoShop *shop = service->shop(QStringLiteral("ws-demo-1"));
        QVERIFY(shop);
        // The lambda captures `this`, not the value, so a later change of `now` is seen by the
        // cloud at once.
        shop->cloud.nowSecs = [this] { return now; };
        inbox = DemoInbox::of(shop->cloud);
        QVERIFY(inbox);
        // A shop without an inbox gives null from `of`, which is why the pointer for the first
        // shop is checked before use.
        QVERIFY(!DemoInbox::of(service->shop(QStringLiteral("ws-demo-3"))->cloud));
    }
    void cleanup() { service.reset(); }

    // The count is a lower bound, so more seeded conversations do no harm. The named ids must
    // stay: other tests here rely on 201 and 302 directly.
    void conversationsInEveryState()
    {
        const QList<Conversation> list = conversations();
        QVERIFY(list.size() >= 12);
        QList<qint64> ids;
        for (const Conversation &c : list)
            ids.append(c.id);
        for (qint64 named : {201, 301, 302, 303, 304, 305})
            QVERIFY2(ids.contains(named), qPrintable(QString::number(named)));

        // One conversation may satisfy several rows, but each row needs at least one. The closed
        // states are told apart by their resolution, and "manual" leaves closed conversations out
        // so that a finished one cannot stand in for it. The last row asks the store, because a
        // conversation record does not carry its messages. The name in a row is what a failure
        // prints.
        const QList<std::pair<const char *, std::function<bool(const Conversation &)>>> states = {
            {"pending", [](const Conversation &c) { return c.isPending(); }},
            {"manual", [](const Conversation &c) { return c.isManual() && !c.isClosed(); }},
            {"resolved", [](const Conversation &c) { return c.isClosed() && c.resolution == "resolved"; }},
            {"booked", [](const Conversation &c) { return c.isClosed() && c.resolution == "booked"; }},
            {"no_action", [](const Conversation &c) { return c.isClosed() && c.resolution == "no_action"; }},
            {"spam", [](const Conversation &c) { return c.isClosed() && c.resolution == "spam"; }},
            {"unread", [](const Conversation &c) { return c.unread > 0; }},
            {"tagged", [](const Conversation &c) { return !c.tags.isEmpty(); }},
            {"staff", [](const Conversation &c) { return c.staffMemberId.has_value(); }},
            {"no messages", [this](const Conversation &c) { return inbox->store()->messages(c.id).empty(); }},
        };
        for (const auto &[name, holds] : states)
            QVERIFY2(std::any_of(list.begin(), list.end(), holds), name);
    }

    // At a busy shop's size: the records come on top of the hand-made ones, each a conversation
    // the console can read, with a message to open, the same on every start.
    void scaleAddsConversations()
    {
        // Taken before seeding, so the check below holds however many conversations are seeded by
        // hand: with 15 of them, 2015 would be expected.
        const qsizetype before = inbox->store()->conversationIds().size();
        demo::seedScale(*service, {.conversations = 2000});
        const QList<Conversation> list = conversations();
        QCOMPARE(list.size(), before + 2000);
        QSet<qint64> ids;
        int pending = 0;
        for (const Conversation &c : list) {
            ids.insert(c.id);
            // Hand-made conversations may break the checks below on purpose, for instance the one
            // without messages that conversationsInEveryState asks for. The skip also keeps them
            // out of the pending count.
            if (c.id < 100000)
                continue; // seeded by hand
            QVERIFY(!c.name().isEmpty());
            QVERIFY(c.lastMessageAt);
            QVERIFY(!inbox->store()->messages(c.id).empty());
            pending += c.isPending() ? 1 : 0;
        }
        // A set drops duplicates, so equal sizes prove that no id occurs twice, neither among the
        // added records nor between them and the hand-made ones.
        QCOMPARE(ids.size(), list.size());
        QVERIFY(pending > 10);

        // A second call on the same service, now asking only for the long thread. It has to appear
        // as a conversation in the list as well, not just as 500 messages under its id.
        demo::seedScale(*service, {.threadMessages = 500});
        const Json thread = inbox->store()->messages(demo::kLongThreadId);
        QCOMPARE(thread.size(), size_t(500));
        const QList<Conversation> withThread = conversations();
        QVERIFY(std::any_of(withThread.cbegin(), withThread.cend(),
                            [](const Conversation &c) { return c.id == demo::kLongThreadId; }));

        // A separate service seeded with the same number must give the same records. Id 101999 is
        // the 2000th counted from 100000, so a difference creeping in along the way would show
        // there. This service does not get the fixture's clock, so only the name is compared, not
        // times.
        DemoService again;
        demo::seedScale(again, {.conversations = 2000});
        const auto *store = DemoInbox::of(again.shop(QStringLiteral("ws-demo-1"))->cloud)->store();
        QCOMPARE(store->conversation(100000 + 1999)["display_name"], inbox->store()->conversation(100000 + 1999)["display_name"]);
    }

    void messagesOfEveryKind()
    {
        // Values are gathered over all conversations together, so a kind may come from any of
        // them. The checks ask only that the listed values occur; further ones are allowed. The
        // two flags stay true once a single message has set them.
        const QList<Message> all = allMessages();
        QSet<QString> types, senders, deliveries, directions;
        bool deleted = false, failed = false;
        for (const Message &m : all) {
            types.insert(m.msgType);
            senders.insert(m.sender);
            deliveries.insert(m.delivery);
            directions.insert(m.direction);
            deleted = deleted || m.deleted;
            failed = failed || m.isFailed();
        }
        for (const char *t : {"text", "image", "video", "audio", "file", "location", "sticker", "imagemap", "template",
                              "flex"})
            QVERIFY2(types.contains(QString::fromLatin1(t)), t);
        for (const char *s : {"ai", "auto", "broadcast", "system"})
            QVERIFY2(senders.contains(QString::fromLatin1(s)), s);
        QVERIFY(deliveries.contains("reply") && deliveries.contains("push"));
        QVERIFY(directions.contains("note") && directions.contains("system"));
        QVERIFY(deleted);
        QVERIFY(failed);
    }

    void customerOpensReplyWindow()
    {
        const QTimer &timer = inbox->customerTimer();
        QVERIFY(timer.isActive());
        // The interval is in milliseconds: between 20 and 40 seconds. The test calls
        // customerWrites itself instead of waiting, and since no event loop runs in between, the
        // timer cannot add a second message and spoil the exact unread count.
        QVERIFY(timer.interval() >= 20'000 && timer.interval() <= 40'000);
        const auto before = Conversation::fromJson(inbox->store()->conversation(DemoInbox::kCustomerConversation));
        // Time moves before the customer writes, so the expiry has to be counted from the write
        // and not from the seeding. Starting at 1'765'000'000, the write happens at 1'765'000'100
        // and the window ends at 1'765'000'130.
        now += 100;
        inbox->customerWrites();
        const auto after = Conversation::fromJson(inbox->store()->conversation(DemoInbox::kCustomerConversation));
        QCOMPARE(after.unread, before.unread + 1);
        QCOMPARE(after.replyExpiresAt, now + 30);
        QVERIFY(after.lastMessage != before.lastMessage);
        QVERIFY(inbox->store()->cursor() > 0);
        // A write made by hand must leave the timer running, or the customer would fall silent
        // after it.
        QVERIFY(timer.isActive());
    }

    void handOverMakesPending()
    {
        // The text, a customer asking for a real person, must end up as the last message, and the
        // conversation must become both pending and unread.
        demo::handOverConversation(service->shop(QStringLiteral("ws-demo-1"))->cloud, 302, QStringLiteral("我要找真人"));
        const auto c = Conversation::fromJson(inbox->store()->conversation(302));
        QVERIFY(c.isPending());
        QCOMPARE(c.lastMessage, "我要找真人");
        QCOMPARE(c.unread, 1);
    }
    void pictures()
    {
        QVERIFY(service->start());
        demo::DemoShop *shop = service->shop(QStringLiteral("ws-demo-1"));
        const qint64 id = DemoInbox::kCustomerConversation;
        // Addresses on the service itself, once it listens.
        QTRY_VERIFY(!jsonString(inbox->store()->conversation(id)["picture_url"]).isEmpty());
        const QString url = jsonString(inbox->store()->conversation(id)["picture_url"]);
        QVERIFY(url.startsWith(shop->cloud.baseUrl().toString() + QStringLiteral("/")));
        // The contact record and the conversation must name the same picture, since both describe
        // one customer.
        QCOMPARE(jsonString(inbox->store()->contact(QStringLiteral("Udemo201"))["picture_url"]), url);
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The spy is made after the request, so a reply that had already finished would never
        // signal it; isFinished is asked first for that case.
        QVERIFY(reply->isFinished() || finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Data that cannot be decoded gives a null image of size 0 × 0, so this one comparison
        // covers both the format and the size.
        QCOMPARE(QImage::fromData(reply->readAll(), "PNG").size(), QSize(96, 96));
        reply->deleteLater();
    }

    // The new friend has a picture and no customer record: a save of his phone answers with the
    // contact as the service holds it, without the LINE name and picture, which the detail shows.
    void newFriendContactSave()
    {
        QVERIFY(service->start());
        demo::DemoShop *shop = service->shop(QStringLiteral("ws-demo-1"));
        const qint64 id = DemoInbox::kNewFriendConversation;
        QTRY_VERIFY(!jsonString(inbox->store()->conversation(id)["picture_url"]).isEmpty());
        // Read before the save, so the last checks can show that the save left the picture as it
        // was.
        const QString picture = jsonString(inbox->store()->conversation(id)["picture_url"]);
        const QString user = jsonString(inbox->store()->conversation(id)["line_user_id"]);
        QNetworkAccessManager nam;
        // sendCustomRequest takes the verb as data, so one helper serves both PUT and GET. A body
        // that is not JSON comes back as a null value.
        const auto call = [&](const QByteArray &method, const QString &path, const QByteArray &body = {}) {
            QNetworkRequest request(QUrl(shop->cloud.baseUrl().toString() + path));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
            QSignalSpy finished(reply, &QNetworkReply::finished);
            if (!reply->isFinished())
                finished.wait(10000);
            const Json json = parseJson(reply->readAll()).value_or(Json());
            reply->deleteLater();
            return json;
        };
        const Json saved = member(call("PUT", QStringLiteral("/v1/contacts/") + user, R"({"phone":"0912-000-111"})"),
                                  "contact");
        // Checked before the two absent fields: an answer without any contact would lack those as
        // well and prove nothing.
        QCOMPARE(jsonString(member(saved, "phone")), QStringLiteral("0912-000-111"));
        QVERIFY(!saved.contains("display_name"));
        QVERIFY(!saved.contains("picture_url"));
        // The detail has to join two sources: name and picture from the LINE side, the phone from
        // the contact just saved.
        const Contact shown = ConversationDetail::fromJson(call("GET", QStringLiteral("/v1/conversations/%1").arg(id))).contact;
        QCOMPARE(shown.displayName, QStringLiteral("新朋友"));
        QCOMPARE(shown.pictureUrl, picture);
        QCOMPARE(shown.phone, QStringLiteral("0912-000-111"));
    }

    void listFiltersAndDelta()
    {
        QVERIFY(service->start());
        demo::DemoShop *shop = service->shop(QStringLiteral("ws-demo-1"));
        QNetworkAccessManager nam;
        const auto get = [&](const QString &pathAndQuery) {
            QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(shop->cloud.baseUrl().toString() + pathAndQuery)));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            if (!reply->isFinished())
                finished.wait(10000);
            const Json body = parseJson(reply->readAll()).value_or(Json());
            reply->deleteLater();
            return body;
        };
        // Keeps the order of the reply and any repeats, so comparing with a list of one id demands
        // exactly that one conversation.
        const auto ids = [](const Json &reply) {
            QList<qint64> out;
            for (const Conversation &c : readConversationList(reply).items)
                out.append(c.id);
            return out;
        };
        // Kept as the starting point: its cursor is used for the delta requests and its items for
        // the comparison with a repeated request. These comparisons need the inbox's own timer to
        // stay quiet meanwhile.
        const Json all = get(QStringLiteral("/v1/conversations?status=all"));
        QVERIFY(all["cursor"].is_number());
        QCOMPARE(all["server_time"], Json(double(now)));
        QCOMPARE(ids(all).size(), int(inbox->store()->conversationIds().size()));
        QCOMPARE(ids(get(QStringLiteral("/v1/conversations?status=pending"))), QList<qint64>{201});
        QVERIFY(ids(get(QStringLiteral("/v1/conversations?status=closed"))).contains(203));
        // The unread count is looked up in the store, not in the reply, so the filter is measured
        // against the source.
        for (qint64 id : ids(get(QStringLiteral("/v1/conversations?status=all&unread=1"))))
            QVERIFY(jsonIntegerPart(inbox->store()->conversation(id)["unread"]).value_or(0) > 0);
        QCOMPARE(ids(get(QStringLiteral("/v1/conversations?q=%E6%9D%8E"))), QList<qint64>{201}); // 李
        QCOMPARE(ids(get(QStringLiteral("/v1/conversations?tag=VIP"))), QList<qint64>{201});

        // Only what changed after the cursor comes back.
        const qint64 cursor = jsonIntegerPart(all["cursor"]).value_or(0);
        QVERIFY(ids(get(QStringLiteral("/v1/conversations?status=all&since=%1").arg(cursor))).isEmpty());
        QCOMPARE(get(QStringLiteral("/v1/conversations?status=all"))["items"], all["items"]);
        inbox->customerWrites();
        const Json delta = get(QStringLiteral("/v1/conversations?status=all&since=%1").arg(cursor));
        QCOMPARE(ids(delta), QList<qint64>{DemoInbox::kCustomerConversation});
        QVERIFY(jsonIntegerPart(delta["cursor"]).value_or(0) > cursor);
        // The full list asked again after a change is written anew, with the change in it.
        const Json fresh = get(QStringLiteral("/v1/conversations?status=all"));
        // Nothing changed between the two requests, so the full list and the delta must end at the
        // same cursor.
        QCOMPARE(fresh["cursor"], delta["cursor"]);
        for (const Json &c : fresh["items"])
            if (c["id"] == Json(DemoInbox::kCustomerConversation))
                QCOMPARE(c, inbox->store()->conversation(DemoInbox::kCustomerConversation));
        // Stays set for the rest of this test, so checks that need a cursor belong above it.
        inbox->store()->omitCursor = true;
        QVERIFY(!get(QStringLiteral("/v1/conversations")).contains("cursor"));

        // Pages of messages after and before an id.
        const Json after = get(QStringLiteral("/v1/conversations/207/messages"));
        QCOMPARE(readMessages(after).size(), 10);
        // Index 2 of ten messages, oldest first: 7 follow it and 2 come before it. With the
        // message itself that makes 10, so both bounds leave out the id they are given.
        const qint64 third = readMessages(after)[2].id;
        QCOMPARE(readMessages(get(QStringLiteral("/v1/conversations/207/messages?after=%1").arg(third))).size(), 7);
        QCOMPARE(readMessages(get(QStringLiteral("/v1/conversations/207/messages?before=%1").arg(third))).size(), 2);
    }
};

// No window system is needed, as QImage decodes without one. The moc include has to follow because
// the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDemoInbox)
#include "tst_demo_inbox.moc"
