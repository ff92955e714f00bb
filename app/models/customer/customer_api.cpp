/*
 * Turns customer operations into requests to the cloud service, reads the JSON replies into
 * customer records, and gives failures a text for the user. The request coroutines get the cloud
 * client through client(), await one call and parse its reply afterwards. Failures of the
 * connection, the service or the parsing travel as exceptions to whoever awaits the task, and
 * customerErrorText() makes them readable. Create and update share one way of reading their reply.
 */
#include "models/customer/customer_api.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/worker_api.h"

#include <QCoreApplication>
#include <QUrl>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("CustomerApi", text); }

// The customer of a create or update reply: its "customer" object, else the reply itself.
Customer replyCustomer(const Json &reply)
{
    const Json &wrapped = member(reply, "customer");
    return Customer::fromJson(wrapped.is_object() ? wrapped : reply);
}

} // namespace

QString wireText(CustomerSort sort)
{
    switch (sort) {
    case CustomerSort::recent:
        return u"recent"_s;
    case CustomerSort::lastVisit:
        return u"last_visit"_s;
    case CustomerSort::visits:
        return u"visits"_s;
    case CustomerSort::spent:
        return u"spent"_s;
    case CustomerSort::name:
        return u"name"_s;
    }
    // Reached only by a value outside the enumerators; the request then still carries a sort order
    // the service knows.
    return u"recent"_s;
}

QString labelOf(CustomerSort sort)
{
    switch (sort) {
    case CustomerSort::recent:
        return tr("最近活動");
    case CustomerSort::lastVisit:
        return tr("最近到店");
    case CustomerSort::visits:
        return tr("到店次數");
    case CustomerSort::spent:
        return tr("消費金額");
    case CustomerSort::name:
        return tr("姓名");
    }
    return {};
}

QString customerErrorText(const std::exception &failure)
{
    // A 403 gets a fixed text whatever message came with it; other refusals show the message of
    // the exception itself.
    if (auto *api = dynamic_cast<const ApiException *>(&failure)) {
        if (api->status == 403)
            return QCoreApplication::translate("CustomerApi", "你的帳號沒有這個權限");
        return api->message;
    }
    return errorText(failure);
}

QString customerErrorText(std::exception_ptr failure)
{
    // Rethrowing is the way to look inside an exception_ptr. A null pointer, or an exception not
    // derived from std::exception, ends at the general text below.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return customerErrorText(e);
    } catch (...) {
    }
    return QCoreApplication::translate("CustomerApi", "發生錯誤");
}

WorkerApi *CustomerApi::client() const
{
    // The QPointer turns null once the client object is destroyed. The coroutines call this inside
    // their body, so the exception reaches the awaiting caller like a failed request.
    if (!m_api)
        throw NetworkException(QCoreApplication::translate("CustomerApi", "連線已中斷"));
    return m_api;
}

QCoro::Task<CustomerDetail> CustomerApi::byLine(QString lineUserId)
{
    // An id that cannot form a path segment is answered as a 404 without sending anything, so
    // callers handle it like a customer the service does not know.
    const auto segment = lineUserPathSegment(lineUserId);
    if (!segment)
        throw ApiException(u"not_found"_s, QCoreApplication::translate("CustomerApi", "找不到顧客"), 404);
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/customers/by-line/"_s + *segment);
    co_return CustomerDetail::fromJson(reply);
}

// The arguments are taken by value because the coroutine may still need them after the caller's
// own variables are gone.
QCoro::Task<CustomerPage> CustomerApi::list(qint64 limit, QString query, CustomerListQuery options)
{
    QueryPairs q;
    q.append({u"q"_s, query});
    q.append({u"tag"_s, options.tag});
    if (options.segment && !options.segment->isEmpty())
        q.append({u"segment"_s, QString::fromUtf8(dumpJson(options.segment->toJson()))});
    q.append({u"sort"_s, wireText(options.sort)});
    q.append({u"limit"_s, QString::number(limit)});
    q.append({u"offset"_s, QString::number(options.offset)});
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/customers"_s, std::move(q));
    CustomerPage page;
    for (const Json &item : replyItems(reply))
        page.items.append(Customer::fromJson(item));
    // Without a total the page counts its own items: 20 items give 20, whatever the offset. A
    // total that is present but is text, such as "20", fails the whole request instead of being
    // guessed at.
    const Json &total = member(reply, "total");
    if (total.is_null()) {
        page.total = page.items.size();
    } else {
        const auto whole = total.is_number() ? jsonIntegerPart(total) : std::nullopt;
        if (!whole)
            throw RecordFormatError(u"total"_s);
        page.total = *whole;
    }
    co_return page;
}

QCoro::Task<CustomerDetail> CustomerApi::get(qint64 customerId)
{
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/customers/"_s + QString::number(customerId));
    co_return CustomerDetail::fromJson(reply);
}

QCoro::Task<Customer> CustomerApi::update(qint64 customerId, Json body)
{
    WorkerApi *api = client();
    const Json reply = co_await api->put(u"/v1/customers/"_s + QString::number(customerId), std::move(body));
    co_return replyCustomer(reply);
}

QCoro::Task<Customer> CustomerApi::create(Json body)
{
    WorkerApi *api = client();
    const Json reply = co_await api->post(u"/v1/customers"_s, std::move(body));
    co_return replyCustomer(reply);
}

QCoro::Task<Json> CustomerApi::deleteCustomer(qint64 customerId, bool withBookings)
{
    QString path = u"/v1/customers/"_s + QString::number(customerId);
    if (withBookings)
        path += u"?with_bookings=1"_s;
    WorkerApi *api = client();
    const Json reply = co_await api->deleteResource(std::move(path));
    co_return reply;
}

QCoro::Task<std::optional<Customer>> CustomerApi::merge(qint64 sourceId, qint64 targetId)
{
    Json body = Json::object();
    body["target_id"] = targetId;
    body["source_id"] = sourceId;
    WorkerApi *api = client();
    const Json reply = co_await api->post(u"/v1/customers/merge"_s, std::move(body));
    const Json &customer = member(reply, "customer");
    // A missing record is not a failure: the merge went through, and the caller has to load the
    // surviving customer itself. A refused merge arrives as an exception.
    if (!customer.is_object())
        co_return std::nullopt;
    co_return Customer::fromJson(customer);
}

QCoro::Task<QString> CustomerApi::exportCsv()
{
    WorkerApi *api = client();
    const QString text = co_await api->getText(u"/v1/customers/export.csv"_s);
    co_return text;
}

QCoro::Task<CustomerFormSettings> CustomerApi::formFields()
{
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/settings"_s);
    // Absent levels are read as empty objects, so a reply without booking rules ends up with the
    // mode "manual".
    const Json &settings = jsonObjectOrEmpty(member(reply, "settings"));
    const Json &mode = member(jsonObjectOrEmpty(member(settings, "booking")), "blocked_mode");
    CustomerFormSettings out;
    out.fields = listFromSettings(settings);
    out.blockedMode = mode.is_string() && jsonString(mode) == u"deny"_s ? u"deny"_s : u"manual"_s;
    co_return out;
}

QCoro::Task<QList<CustomerTag>> CustomerApi::tags()
{
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/customer-tags"_s);
    QList<CustomerTag> out;
    for (const Json &item : replyItems(reply)) {
        CustomerTag tag = CustomerTag::fromJson(item);
        if (!tag.tag.isEmpty())
            out.append(tag);
    }
    co_return out;
}

} // namespace tovalia
