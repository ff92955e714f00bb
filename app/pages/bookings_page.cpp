/*
 * Shows the bookings page as a placeholder whose title names the current section, and keeps the
 * workspace controller only to hand it out.
 */
#include "pages/bookings_page.h"

#include "core/workspace_controller.h"

namespace tovalia {

const QStringList &bookingSectionNames()
{
    // Listed in the order of the BookingSection enumerators, so hours is 6 in both.
    static const QStringList names{
        QStringLiteral("calendar"),  QStringLiteral("list"),  QStringLiteral("waitlist"), QStringLiteral("services"),
        QStringLiteral("addons"),    QStringLiteral("resources"), QStringLiteral("hours"), QStringLiteral("rules"),
        QStringLiteral("form"),      QStringLiteral("reminders"),
    };
    return names;
}

BookingsPage::BookingsPage(WorkspaceController *ws, BookingSection section, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Bookings, bookingSectionName(section)), parent), m_ws(ws),
      m_section(section)
{
}

void BookingsPage::setSection(BookingSection section)
{
    // Past this check m_section and the title change together, so the title agrees with section().
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Bookings, bookingSectionName(section)));
}

WorkspaceController *BookingsPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
