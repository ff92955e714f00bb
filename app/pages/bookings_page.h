// The desktop bookings page with its ten sections. Until the booking features arrive it shows
// its title; its open request is in core/open_request.h.
#pragma once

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

private:
    QPointer<WorkspaceController> m_ws;
    BookingSection m_section;
};

} // namespace tovalia
