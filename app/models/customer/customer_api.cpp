#include "models/customer/customer_api.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/worker_api.h"

#include <QCoreApplication>
#include <QUrl>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

std::optional<QString> lineUserPathSegment(const QString &lineUserId)
{
    if (lineUserId.isEmpty() || lineUserId == u"."_s || lineUserId == u".."_s)
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(lineUserId));
}

QString customerErrorText(const std::exception &failure)
{
    if (auto *api = dynamic_cast<const ApiException *>(&failure)) {
        if (api->status == 403)
            return QCoreApplication::translate("CustomerApi", "你的帳號沒有這個權限");
        return api->message;
    }
    return errorText(failure);
}

QString customerErrorText(std::exception_ptr failure)
{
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
    if (!m_api)
        throw NetworkException(QCoreApplication::translate("CustomerApi", "連線已中斷"));
    return m_api;
}

QCoro::Task<CustomerDetail> CustomerApi::byLine(QString lineUserId)
{
    const auto segment = lineUserPathSegment(lineUserId);
    if (!segment)
        throw ApiException(u"not_found"_s, QCoreApplication::translate("CustomerApi", "找不到顧客"), 404);
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/customers/by-line/"_s + *segment);
    co_return CustomerDetail::fromJson(reply);
}

QCoro::Task<Customer> CustomerApi::update(qint64 customerId, Json body)
{
    WorkerApi *api = client();
    const Json reply = co_await api->put(u"/v1/customers/"_s + QString::number(customerId), std::move(body));
    const Json &wrapped = member(reply, "customer");
    co_return Customer::fromJson(wrapped.is_object() ? wrapped : reply);
}

QCoro::Task<QList<CustomerTag>> CustomerApi::tags()
{
    WorkerApi *api = client();
    const Json reply = co_await api->get(u"/v1/customer-tags"_s);
    const Json &items = member(reply, "items");
    if (!items.is_null() && !items.is_array())
        throw RecordFormatError(u"items"_s);
    QList<CustomerTag> out;
    if (items.is_array())
        for (const Json &item : items) {
            if (!item.is_object())
                throw RecordFormatError(u"items"_s);
            CustomerTag tag = CustomerTag::fromJson(item);
            if (!tag.tag.isEmpty())
                out.append(tag);
        }
    co_return out;
}

} // namespace tovalia
