// The desktop bookings page with its ten sections. Until the booking features arrive it shows
// its title; its open request already works.
#pragma once

#include "pages/open_request.h"
#include "pages/placeholder_page.h"

#include <QPointer>

namespace tovalia {

class WorkspaceController;

enum class BookingSection { calendar, list, waitlist, services, addons, resources, hours, rules, form, reminders };
const QStringList &bookingSectionNames();
inline QString bookingSectionName(BookingSection s) { return sectionNameIn(bookingSectionNames(), s); }
inline std::optional<BookingSection> bookingSectionFromName(const QString &name)
{
    return sectionFromNameIn<BookingSection>(bookingSectionNames(), name);
}

class BookingsPage : public PlaceholderPage {
    Q_OBJECT
public:
    BookingsPage(WorkspaceController *ws, BookingSection section, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;
    BookingSection section() const { return m_section; }
    // The page keeps its state and follows the new section.
    void setSection(BookingSection section);

    // The process-wide request to open a booking.
    static OpenRequest &openRequest();
    // Sets the request to none and then to the id; does not navigate.
    static void openBooking(qint64 bookingId);

private:
    QPointer<WorkspaceController> m_ws;
    BookingSection m_section;
};

} // namespace tovalia
