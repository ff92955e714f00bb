// The conversations of a shop's cloud service in memory: the list with its filters and change
// cursor, each conversation's detail, messages, notes, read mark and versioned changes, and the
// contacts. Its routes live on a FakeCloudService; one-shot failures and odd replies are scripted
// there (`cloud.script(route, reply)`), standing quirks here.
#pragma once

#include "fake_cloud_service.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <map>
#include <optional>

namespace tovalia::test {

class FakeInboxStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kPage = 50;

    // Serves the store on `cloud`, which owns it.
    static FakeInboxStore *serve(FakeCloudService &cloud);

    // Adds or replaces a conversation. Missing members get defaults ("status" "open", "mode"
    // "auto", "unread" 0, "version" 1, "tags" []); returns its id (the next one unless given).
    qint64 addConversation(Json conversation);
    // Adds a message (the next id unless given; an existing id is replaced) without touching the
    // conversation; "created_at" is now unless given.
    qint64 addMessage(qint64 conversationId, Json message);
    // A customer writes: an incoming message, one more unread, the preview updated and a reply
    // window of `windowSecs` (none when 0).
    qint64 receive(qint64 conversationId, const QString &text, int windowSecs = 30, Json extra = Json::object());
    // The contact of a LINE user (the detail's "contact", with the conversation's name and picture
    // where it has none; no contact gives the detail an empty object). A contact save answers it
    // without the name and the picture.
    void setContact(const QString &lineUserId, Json contact);
    void setBookings(qint64 conversationId, Json bookings);

    bool has(qint64 conversationId) const { return m_conversations.count(conversationId) > 0; }
    Json conversation(qint64 id) const;
    Json messages(qint64 conversationId) const; // oldest first
    Json contact(const QString &lineUserId) const { return m_contacts.value(lineUserId, Json()); }
    Json bookings(qint64 conversationId) const;
    QList<qint64> conversationIds() const;
    // The change cursor: grows with every change of any conversation.
    qint64 cursor() const { return m_seq; }

    // Standing quirks.
    bool omitCursor = false;       // list replies without "cursor"
    bool omitSentMessage = false;  // send replies without "message"
    std::optional<QString> sentDelivery; // "delivery" of stored replies; else by the reply window
    QString sentStatus = QStringLiteral("sent"); // "send_status" of stored replies ("failed", "unknown", …)
    // Asked before a conversation route is served: a reply given here is the answer and the
    // store is left as it was (failures that depend on the request's content).
    std::function<std::optional<FakeReply>(const QString &route, const RecordedRequest &)> intercept;
    // Delays (ms) of a route's answers, the state change happening at once.
    QHash<QString, int> delaysMs;
    // The "server_time" of every reply; the service's clock by default.
    std::function<double()> serverTime;

private:
    explicit FakeInboxStore(FakeCloudService &cloud);

    struct Entry {
        Json conversation;
        qint64 seq = 0;
        std::map<qint64, Json> messages;
        Json bookings = Json::array();
        QHash<QString, qint64> requestKeys; // request_key → message id
    };

    void registerRoutes(qint64 id);
    void touch(Entry &e);
    FakeReply answer(const QString &route, FakeReply reply) const;
    double now() const;

    FakeReply list(const RecordedRequest &r) const;
    // A list reply around the written items.
    FakeReply listReply(const QByteArray &items) const;
    FakeReply detail(qint64 id) const;
    FakeReply messagePage(qint64 id, const RecordedRequest &r) const;
    FakeReply post(qint64 id, const RecordedRequest &r, bool note);
    FakeReply markRead(qint64 id);
    FakeReply patch(qint64 id, const RecordedRequest &r);
    FakeReply putContact(const QString &lineUserId, const RecordedRequest &r);

    FakeCloudService &m_cloud;
    std::map<qint64, Entry> m_conversations;
    QHash<QString, Json> m_contacts;
    QSet<QString> m_contactRoutes;
    qint64 m_seq = 0;
    // The last full list written, for the store's state (`seq`) and the list's filter.
    struct ListCache {
        qint64 seq = -1;
        QString filter;
        QByteArray items;
    };
    mutable ListCache m_listCache;
    qint64 m_lastConversationId = 0;
    qint64 m_lastMessageId = 0;
};

} // namespace tovalia::test
