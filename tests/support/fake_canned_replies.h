// The canned replies of a shop's cloud service in memory, and the filling of template variables
// for a conversation of the inbox served on the same service. A shortcut that another reply uses
// is answered 409; a create repeated with the same "request_key" is stored once.
#pragma once

#include "fake_cloud_service.h"

#include <QHash>
#include <QObject>
#include <map>

namespace tovalia::test {

class FakeInboxStore;

class FakeCannedReplies : public QObject {
    Q_OBJECT
public:
    // Serves the replies on `cloud`, which owns the result; `inbox` (optional) gives the render
    // route its conversations, contacts and bookings.
    static FakeCannedReplies *serve(FakeCloudService &cloud, FakeInboxStore *inbox = nullptr);

    // Adds or replaces a reply (the next id unless given; "sort" 0 and empty texts by default).
    qint64 add(Json reply);
    // Every stored reply, by id.
    Json items() const;
    Json item(qint64 id) const;

    // What the render route answers for `text` in a conversation: "text" and "missing".
    Json fill(QString text, qint64 conversationId) const;

    // The shop's own values: "name", "phone", "address", "map" (an empty value counts as missing).
    Json shop = Json{{"name", "小島咖啡"}, {"phone", "02-2345-6789"}, {"address", ""}, {"map", ""}};

private:
    FakeCannedReplies(FakeCloudService &cloud, FakeInboxStore *inbox);
    void registerItem(qint64 id);
    // The id of another reply that uses `shortcut`, or 0.
    qint64 shortcutOwner(const QString &shortcut, qint64 except) const;

    FakeReply list() const;
    FakeReply create(const RecordedRequest &r);
    FakeReply update(qint64 id, const RecordedRequest &r);
    FakeReply remove(qint64 id);
    FakeReply render(const RecordedRequest &r) const;

    FakeCloudService &m_cloud;
    FakeInboxStore *m_inbox;
    std::map<qint64, Json> m_items;
    QHash<QString, qint64> m_requestKeys;
    qint64 m_lastId = 0;
};

} // namespace tovalia::test
