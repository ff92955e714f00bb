/*
 * Turns the broadcast calls into HTTP requests on the cloud client and reads the JSON replies into
 * typed values. A call first takes the live client from `client()`, then builds its path and body,
 * awaits the reply and converts it. The replies for one broadcast share `broadcastOf`, and the
 * bodies of create and update share `body`, so the two requests cannot drift apart. No state
 * changes between calls. Failures travel as exceptions inside the returned task and reach the
 * caller at its `co_await`; `reread` alone turns them into an empty result.
 */
#include "models/broadcast/broadcast_api.h"

#include "core/api_exception.h"
#include "core/record_readers.h"

#include <QCoreApplication>
#include <algorithm>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

// The reply's "broadcast" object, else the reply itself.
Broadcast broadcastOf(const Json &reply)
{
    const Json &wrapped = member(reply, "broadcast");
    return Broadcast::fromJson(wrapped.is_object() ? wrapped : reply);
}

// The id is written in plain decimal, so 42 gives "/v1/broadcasts/42"; send, test and cancel
// append their own suffix to it.
QString broadcastPath(qint64 id) { return u"/v1/broadcasts/"_s + QString::number(id); }

} // namespace

QList<Broadcast> readBroadcastList(const Json &reply)
{
    QList<Broadcast> out;
    const Json &items = member(reply, "items");
    // A null `items` counts as an empty list, while another non-array value such as {} or "x" is a
    // malformed reply. One element that is not an object fails the whole list, so no partial list
    // is returned.
    if (!items.is_null() && !items.is_array())
        throw RecordFormatError(u"items"_s);
    if (items.is_array()) {
        out.reserve(qsizetype(items.size()));
        for (const Json &item : items) {
            if (!item.is_object())
                throw RecordFormatError(u"items"_s);
            out.append(Broadcast::fromJson(item));
        }
    }
    // Ids 3, 7, 5 come out as 7, 5, 3. The list controller relies on this order when it picks the
    // newest sending broadcasts. The stable sort keeps equal ids in the order of the reply.
    std::stable_sort(out.begin(), out.end(), [](const Broadcast &a, const Broadcast &b) { return a.id > b.id; });
    return out;
}

WorkerApi *BroadcastApi::client() const
{
    // The QPointer turns null once the client object is destroyed, so a late call ends in a
    // NetworkException instead of using a dangling pointer.
    if (!m_api)
        throw NetworkException(QCoreApplication::translate("BroadcastApi", "連線已中斷"));
    return m_api;
}

QCoro::Task<QList<Broadcast>> BroadcastApi::list()
{
    WorkerApi *api = client();
    // A busy shop keeps a thousand broadcasts and more: the reply is parsed and read on a pool thread.
    co_return co_await api->getReadAway(u"/v1/broadcasts"_s, std::nullopt, &readBroadcastList);
}

QCoro::Task<Broadcast> BroadcastApi::get(qint64 id)
{
    WorkerApi *api = client();
    const Json reply = co_await api->get(broadcastPath(id));
    co_return broadcastOf(reply);
}

QCoro::Task<std::optional<Broadcast>> BroadcastApi::reread(qint64 id)
{
    std::optional<Broadcast> fresh;
    // The catch covers the whole read: a vanished client, a refused request and an unreadable
    // reply all leave `fresh` empty. Callers therefore cannot tell the reasons apart and should
    // keep what they already have.
    try {
        auto task = get(id);
        fresh = co_await task;
    } catch (...) {
    }
    co_return fresh;
}

QCoro::Task<BroadcastPreview> BroadcastApi::preview(CustomerSegment segment)
{
    WorkerApi *api = client();
    Json body = Json::object();
    body["segment"] = segment.toJson();
    const Json reply = co_await api->post(u"/v1/broadcasts/preview"_s, std::move(body));
    BroadcastPreview out;
    const Json &sample = member(reply, "sample");
    // A null sample is accepted as no customers; another type, or an element that is not an
    // object, fails the preview.
    if (!sample.is_null() && !sample.is_array())
        throw RecordFormatError(u"sample"_s);
    if (sample.is_array())
        for (const Json &item : sample) {
            if (!item.is_object())
                throw RecordFormatError(u"sample"_s);
            out.sample.append(Customer::fromJson(item));
        }
    const Json &count = member(reply, "count");
    // With no count and 3 samples the count becomes 3. This is why the samples are read first.
    if (count.is_null()) {
        out.count = out.sample.size();
    } else {
        // A count that is present must be a number. A text such as "12" is refused and does not
        // fall back to the number of samples.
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
    // Starting from an array keeps the value an array even when there are no messages.
    Json list = Json::array();
    for (const BroadcastMessage &m : messages)
        list.push_back(m.toJson());
    out["messages"] = std::move(list);
    return out;
}

QCoro::Task<Broadcast> BroadcastApi::create(QString title, CustomerSegment segment, QList<BroadcastMessage> messages)
{
    WorkerApi *api = client();
    // The body is complete before the request is awaited. The parameters are taken by value, so
    // they live in the coroutine and do not depend on the caller's variables.
    Json sent = body(title, segment, messages);
    const Json reply = co_await api->post(u"/v1/broadcasts"_s, std::move(sent));
    co_return broadcastOf(reply);
}

QCoro::Task<Broadcast> BroadcastApi::update(qint64 id, QString title, CustomerSegment segment,
                                            QList<BroadcastMessage> messages)
{
    WorkerApi *api = client();
    Json sent = body(title, segment, messages);
    const Json reply = co_await api->put(broadcastPath(id), std::move(sent));
    co_return broadcastOf(reply);
}

QCoro::Task<BroadcastSent> BroadcastApi::send(qint64 id, bool force, std::optional<QDateTime> scheduledAt)
{
    WorkerApi *api = client();
    Json body = Json::object();
    // Both keys are left out when unused, so an immediate, unforced send posts {}. Milliseconds
    // are dropped: a time of 14:00:00.900 is sent as 14:00:00.
    if (scheduledAt)
        body["scheduled_at"] = scheduledAt->toSecsSinceEpoch();
    if (force)
        body["force"] = true;
    const Json reply = co_await api->post(broadcastPath(id) + u"/send"_s, std::move(body));
    // Both parts come from the same reply. If it has no "broadcast" object, the broadcast is read
    // from the top level, beside "estimate".
    co_return BroadcastSent{broadcastOf(reply), BroadcastEstimate::fromJson(member(reply, "estimate"))};
}

QCoro::Task<Json> BroadcastApi::test(qint64 id, QString lineUserId)
{
    WorkerApi *api = client();
    Json body = Json::object();
    body["line_user_id"] = toJson(lineUserId.trimmed());
    co_return co_await api->post(broadcastPath(id) + u"/test"_s, std::move(body));
}

QCoro::Task<Broadcast> BroadcastApi::cancel(qint64 id)
{
    WorkerApi *api = client();
    const Json reply = co_await api->post(broadcastPath(id) + u"/cancel"_s, Json::object());
    co_return broadcastOf(reply);
}

QCoro::Task<Json> BroadcastApi::deleteBroadcast(qint64 id)
{
    WorkerApi *api = client();
    co_return co_await api->deleteResource(broadcastPath(id));
}

QCoro::Task<MessageQuota> BroadcastApi::quota()
{
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/line/quota"_s);
    co_return MessageQuota::fromJson(reply);
}

QCoro::Task<QList<std::pair<qint64, QString>>> BroadcastApi::services()
{
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/services"_s);
    QList<std::pair<qint64, QString>> out;
    const Json &items = member(reply, "items");
    // Unlike the broadcast list, a reply without an `items` array yields an empty list here and
    // not an error.
    if (!items.is_array())
        co_return out;
    for (const Json &item : items) {
        const Json &id = member(item, "id");
        const auto n = item.is_object() && id.is_number() ? jsonIntegerPart(id) : std::nullopt;
        if (!n)
            continue;
        const QString name = lenientText(member(item, "name"));
        // Searching the result keeps the order of first appearance, which a map would lose: (1,
        // A), (2, B), (1, C) becomes (1, C), (2, B).
        const auto seen = std::find_if(out.begin(), out.end(), [&](const auto &entry) { return entry.first == *n; });
        if (seen != out.end())
            seen->second = name;
        else
            out.append({*n, name});
    }
    co_return out;
}

// Rethrowing is how the type held by an exception_ptr is found. The null check comes first because
// rethrowing a null pointer is undefined; null and other kinds of exception give false.
bool isQuotaExceeded(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.code == u"quota_exceeded"_s;
    } catch (...) {
    }
    return false;
}

} // namespace tovalia
