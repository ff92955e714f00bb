/*
 * Holds one pending id per kind of record and signals when it is set. An asker calls one of the
 * open functions, the listening page is signalled, and it collects the id with take(), which
 * empties the holder.
 */
#include "core/open_request.h"

namespace tovalia {

void OpenRequest::set(std::optional<qint64> id)
{
    m_pending = id;
    Q_EMIT changed();
}

// Listeners are called first with nothing pending, so they must accept an empty request.
void OpenRequest::request(qint64 id)
{
    set(std::nullopt);
    set(id);
}

// Sends no signal, so a page may call it from its own change handler without being called again.
std::optional<qint64> OpenRequest::take() { return std::exchange(m_pending, std::nullopt); }

void SharedFlag::set(bool value)
{
    // Stops here on an equal value, unlike a request, where repeating the same id matters.
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

OpenRequest &OpenRequests::conversation()
{
    // Created on first use and not deleted, so the reference stays valid even while other statics
    // are destroyed at exit.
    static OpenRequest *request = new OpenRequest;
    return *request;
}

void OpenRequests::openConversation(qint64 conversationId) { conversation().request(conversationId); }

OpenRequest &OpenRequests::booking()
{
    static OpenRequest *request = new OpenRequest;
    return *request;
}

void OpenRequests::openBooking(qint64 bookingId) { booking().request(bookingId); }

OpenRequest &OpenRequests::bookingCreate()
{
    static OpenRequest *request = new OpenRequest;
    return *request;
}

void OpenRequests::createBookingFor(qint64 customerId) { bookingCreate().request(customerId); }

OpenRequest &OpenRequests::customer()
{
    static OpenRequest *request = new OpenRequest;
    return *request;
}

void OpenRequests::openCustomer(qint64 customerId) { customer().request(customerId); }

OpenRequest &OpenRequests::staff()
{
    static OpenRequest *request = new OpenRequest;
    return *request;
}

void OpenRequests::openStaff(qint64 staffMemberId) { staff().request(staffMemberId); }

SharedFlag &OpenRequests::phoneThreadOpen()
{
    static SharedFlag *flag = new SharedFlag;
    return *flag;
}

} // namespace tovalia

#include "moc_open_request.cpp"
