// The process-wide requests with which other places ask a page to open one record (a
// conversation, a booking, a customer): a holder of the pending id that tells its listeners on
// every set, also when the same id is set again. Any layer may ask; the page that shows the
// record listens.
#pragma once

#include <QObject>
#include <optional>

namespace tovalia {

class OpenRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<qint64> &pending() const { return m_pending; }
    // Stores the id (or none) and tells the listeners, whatever was pending before.
    void set(std::optional<qint64> id);
    // Clears the request and sets it to `id`: two notifications, so that the same id fires again.
    void request(qint64 id);
    // The pending id, cleared without a notification (the page that opens it calls this).
    std::optional<qint64> take();

Q_SIGNALS:
    void changed();

private:
    std::optional<qint64> m_pending;
};

// A process-wide change-notifying flag.
class SharedFlag : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool value() const { return m_value; }
    // Tells the listeners only when the value changes.
    void set(bool value);

Q_SIGNALS:
    void changed();

private:
    bool m_value = false;
};

// The pages' process-wide requests. The `open…` calls set the request to none and then to the id;
// they do not navigate.
class OpenRequests {
public:
    // Opening a conversation of the inbox.
    static OpenRequest &conversation();
    static void openConversation(qint64 conversationId);
    // Opening a booking.
    static OpenRequest &booking();
    static void openBooking(qint64 bookingId);
    // Creating a booking for a customer (the id of the customer).
    static OpenRequest &bookingCreate();
    static void createBookingFor(qint64 customerId);
    // Opening a customer.
    static OpenRequest &customer();
    static void openCustomer(qint64 customerId);
    // Opening a staff member on the staff page.
    static OpenRequest &staff();
    static void openStaff(qint64 staffMemberId);
    // True while a phone-sized inbox shows a conversation (the phone shell hides its tabs).
    static SharedFlag &phoneThreadOpen();
};

// The staff page's request, under the name the staff features use.
class StaffNav {
public:
    static OpenRequest &openRequest() { return OpenRequests::staff(); }
    // Sets the request to none and then to the id; the caller then goes to "staff.list".
    static void open(qint64 staffMemberId) { OpenRequests::openStaff(staffMemberId); }
};

} // namespace tovalia
