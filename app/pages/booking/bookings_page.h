// The desktop bookings page with its ten sections: the cloud guard around a body that owns one
// booking store for its life, builds each section the first time it is shown and keeps it, keeps
// the store fresh every 30 seconds while the page is in front, and serves the two requests other
// pages send it (open a booking, create a booking for a customer; core/open_request.h).
#pragma once

#include "models/booking/booking_models.h"
#include "pages/placeholder_page.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QStackedWidget;
class QTimer;

namespace tovalia {

class BookingStore;
class CloudGuard;
class OpenRequest;
class WorkspaceController;

enum class BookingSection { calendar, list, waitlist, services, addons, resources, hours, rules, form, reminders };
inline constexpr int kBookingSectionCount = 10;
const QStringList &bookingSectionNames();
inline QString bookingSectionName(BookingSection s) { return sectionNameIn(bookingSectionNames(), s); }
inline std::optional<BookingSection> bookingSectionFromName(const QString &name)
{
    return sectionFromNameIn<BookingSection>(bookingSectionNames(), name);
}

// The dialogs the booking pages open for a request: the create-booking dialog and the booking
// detail. Tests may put stand-ins in their place.
struct BookingPageDialogs {
    using Create = std::function<QCoro::Task<bool>(QWidget *context, BookingStore *data,
                                                   std::optional<qint64> customerId, std::optional<QDateTime> date)>;
    using Detail = std::function<QCoro::Task<void>(QWidget *context, BookingStore *data, Booking booking)>;
    Create create;
    Detail detail;

    // The dialogs in use.
    static const BookingPageDialogs &current();
    // Replaces the dialogs (an empty member restores the real one).
    static void replace(BookingPageDialogs dialogs);
};

// The page body under the guard. It lives as long as the shell shows the bookings page.
class BookingsBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 30000;

    // `ws`'s shop has a scope (the page makes a body only then); the body shows its store.
    BookingsBody(WorkspaceController *ws, BookingSection section, QWidget *parent = nullptr);
    ~BookingsBody() override;

    BookingStore *data() const { return m_data; }
    BookingSection activeSection() const { return m_active; }
    const QSet<BookingSection> &builtSections() const { return m_built; }
    // The section's view once built, else none.
    QWidget *sectionView(BookingSection section) const;
    // Shows `section`, building it on its first visit.
    void showSection(BookingSection section);

    QTimer *refreshTimer() const { return m_timer; }
    bool isAppActive() const { return m_appActive; }
    bool isCreating() const { return m_creating; }
    // True while a page pushed on the window's page stack covers this one.
    bool isCovered() const;

    // The 30-second tick: refreshes while the body is in front and the application active.
    void onTick();
    // The application's state changed.
    void onApplicationState(Qt::ApplicationState state);
    // Serve the pending requests, if any.
    void serveOpenRequest();
    void serveCreateRequest();

private:
    QCoro::Task<void> runOpen(qint64 bookingId);
    QCoro::Task<void> runCreate(qint64 customerId);

    QPointer<WorkspaceController> m_ws;
    BookingStore *m_data = nullptr;
    BookingSection m_active;
    QSet<BookingSection> m_built;
    QStackedWidget *m_stack = nullptr;
    std::array<QPointer<QWidget>, kBookingSectionCount> m_views;
    QTimer *m_timer = nullptr;
    bool m_appActive = true;
    bool m_creating = false;
};

class BookingsPage : public QWidget {
    Q_OBJECT
public:
    BookingsPage(WorkspaceController *ws, BookingSection section, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;
    BookingSection section() const { return m_section; }
    // The page keeps its state and follows the new section.
    void setSection(BookingSection section);

    CloudGuard *guard() const { return m_guard; }
    // The body, once the guard lets it start.
    BookingsBody *body() const { return m_body; }

    // The class-wide requests: the booking to open (the phone bookings page listens too), and the
    // customer to create a booking for.
    static OpenRequest &openRequest();
    static OpenRequest &createRequest();
    // Sets the open request to none and then to the id; the caller navigates to the page.
    static void openBooking(qint64 bookingId);
    // Sets the create request to none and then to the id, and goes to "bookings.calendar".
    static void createForCustomer(qint64 customerId);

private:
    void startBodyWhenAllowed();

    QPointer<WorkspaceController> m_ws;
    BookingSection m_section;
    CloudGuard *m_guard = nullptr;
    QWidget *m_host = nullptr;
    QPointer<BookingsBody> m_body;
};

} // namespace tovalia
