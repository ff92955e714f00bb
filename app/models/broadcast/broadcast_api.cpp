#include "models/broadcast/broadcast_api.h"

#include "core/api_exception.h"
#include "core/record_readers.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

// The reply's "broadcast" object, else the reply itself.
Broadcast broadcastOf(const Json &reply)
{
    const Json &wrapped = member(reply, "broadcast");
    return Broadcast::fromJson(wrapped.is_object() ? wrapped : reply);
}

} // namespace

WorkerApi *BroadcastApi::client() const
{
    if (!m_api)
        throw NetworkException(QCoreApplication::translate("BroadcastApi", "連線已中斷"));
    return m_api;
}

QCoro::Task<BroadcastPreview> BroadcastApi::preview(CustomerSegment segment)
{
    WorkerApi *api = client();
    Json body = Json::object();
    body["segment"] = segment.toJson();
    const Json reply = co_await api->post(u"/v1/broadcasts/preview"_s, std::move(body));
    BroadcastPreview out;
    const Json &sample = member(reply, "sample");
    if (!sample.is_null() && !sample.is_array())
        throw RecordFormatError(u"sample"_s);
    if (sample.is_array())
        for (const Json &item : sample) {
            if (!item.is_object())
                throw RecordFormatError(u"sample"_s);
            out.sample.append(Customer::fromJson(item));
        }
    const Json &count = member(reply, "count");
    if (count.is_null()) {
        out.count = out.sample.size();
    } else {
        const auto n = count.is_number() ? jsonIntegerPart(count) : std::nullopt;
        if (!n)
            throw RecordFormatError(u"count"_s);
        out.count = *n;
    }
    co_return out;
}

Json BroadcastApi::body(const QString &title, const CustomerSegment &segment, const QList<BroadcastMessage> &messages)
{
    Json out = Json::object();
    out["title"] = toJson(title.trimmed());
    out["segment"] = segment.toJson();
    Json list = Json::array();
    for (const BroadcastMessage &m : messages)
        list.push_back(m.toJson());
    out["messages"] = std::move(list);
    return out;
}

QCoro::Task<Broadcast> BroadcastApi::create(QString title, CustomerSegment segment, QList<BroadcastMessage> messages)
{
    WorkerApi *api = client();
    Json sent = body(title, segment, messages);
    const Json reply = co_await api->post(u"/v1/broadcasts"_s, std::move(sent));
    co_return broadcastOf(reply);
}

QCoro::Task<Broadcast> BroadcastApi::update(qint64 id, QString title, CustomerSegment segment,
                                            QList<BroadcastMessage> messages)
{
    WorkerApi *api = client();
    Json sent = body(title, segment, messages);
    const Json reply = co_await api->put(u"/v1/broadcasts/"_s + QString::number(id), std::move(sent));
    co_return broadcastOf(reply);
}

QCoro::Task<BroadcastSent> BroadcastApi::send(qint64 id, bool force, std::optional<QDateTime> scheduledAt)
{
    WorkerApi *api = client();
    Json body = Json::object();
    if (scheduledAt)
        body["scheduled_at"] = scheduledAt->toSecsSinceEpoch();
    if (force)
        body["force"] = true;
    const Json reply = co_await api->post(u"/v1/broadcasts/"_s + QString::number(id) + u"/send"_s, std::move(body));
    co_return BroadcastSent{broadcastOf(reply), BroadcastEstimate::fromJson(member(reply, "estimate"))};
}

} // namespace tovalia
