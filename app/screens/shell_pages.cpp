/*
 * Creates the widget for a navigation entry's page and redirects a live one to another section.
 * ShellPageTable::show chooses between the two: the same page goes through applyShellSection, any
 * other through buildShellPage. The table follows its view through a guarded pointer, while the
 * widget itself belongs to its Qt parent.
 */
#include "screens/shell_pages.h"

#include "core/ui_text.h"
#include "pages/booking/bookings_page.h"
#include "pages/customer/customers_page.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/inbox/inbox_page.h"
#include "widgets/common/toast_host.h"
#include "pages/ai/knowledge_page.h"
#include "pages/reports/reports_page.h"
#include "pages/richmenu/rich_menu_page.h"
#include "pages/settings_page.h"
#include "pages/staff/staff_page.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/icons.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"HomeShell"};

} // namespace

QWidget *buildShellPage(const NavEntry &entry, const ShellPageInputs &in, QWidget *parent)
{
    // A section name that is not recognised yields no value, so each page with sections falls back
    // to its own default.
    const QString section = entry.section();
    switch (entry.page) {
    case NavPage::Dashboard:
        return new DashboardPage(in.auth, in.ws, in.go, in.notifier, parent);
    case NavPage::Reports:
        return new ReportsPage(in.ws, parent);
    case NavPage::Inbox:
        return new InboxPage(in.ws, inboxSectionFromName(section).value_or(InboxSection::conversations), parent);
    case NavPage::Customers:
        return new CustomersPage(in.ws, customersSectionFromName(section).value_or(CustomersSection::list), parent);
    case NavPage::Bookings:
        return new BookingsPage(in.ws, bookingSectionFromName(section).value_or(BookingSection::calendar), parent);
    case NavPage::Staff: {
        // The one page whose cloud guard the shell places.
        auto *page = new StaffPage(in.ws);
        // The returned view is the guard, not the staff page inside it, so code that casts the
        // view will not find a StaffPage.
        return new CloudGuard(in.ws, navIcon(NavIcon::BadgeFilled), uiText("員工名單"),
                              {uiText("記錄加入官方帳號的員工"), uiText("通知開關、連結預約人員與業績")}, page, parent);
    }
    case NavPage::Knowledge: {
        // Copied because the page keeps the callback after this call, when the inputs reference
        // may no longer be valid. An empty function makes the callback do nothing.
        const auto go = in.go;
        return new KnowledgePage(
            in.ws, aiSectionFromName(section).value_or(AiSection::kb),
            [go](AiSection s) {
                if (go)
                    go(u"ai."_s + aiSectionName(s));
            },
            parent);
    }
    case NavPage::RichMenu:
        return new RichMenuPage(in.ws, parent);
    case NavPage::Settings:
        return new SettingsPage(in.auth, in.ws, settingsSectionFromName(section).value_or(SettingsSection::shop),
                                parent);
    }
    return nullptr;
}

// The defaults must match those in buildShellPage, or an entry would open differently on a live
// page than on a new one. Views without sections match no cast and stay unchanged, as does a null
// view.
void applyShellSection(QWidget *view, const NavEntry &entry)
{
    const QString section = entry.section();
    if (auto *p = qobject_cast<InboxPage *>(view))
        p->setSection(inboxSectionFromName(section).value_or(InboxSection::conversations));
    else if (auto *p = qobject_cast<CustomersPage *>(view))
        p->setSection(customersSectionFromName(section).value_or(CustomersSection::list));
    else if (auto *p = qobject_cast<BookingsPage *>(view))
        p->setSection(bookingSectionFromName(section).value_or(BookingSection::calendar));
    else if (auto *p = qobject_cast<KnowledgePage *>(view))
        p->setSection(aiSectionFromName(section).value_or(AiSection::kb));
    else if (auto *p = qobject_cast<SettingsPage *>(view))
        p->setSection(settingsSectionFromName(section).value_or(SettingsSection::shop));
}

bool ShellPageTable::show(const NavEntry &entry, QWidget *parent)
{
    // The page alone is not enough: the pointer turns null if the widget was destroyed elsewhere,
    // for example with its parent, and then the same page is built again.
    if (m_view && m_page == entry.page) {
        applyShellSection(m_view, entry);
        return false;
    }
    if (m_view) {
        // Deletion waits for the event loop, so the old page would otherwise stay visible until
        // then.
        m_view->hide();
        m_view->deleteLater(); // the click that led here may still be running inside it
    }
    // The new view is neither shown nor placed in a layout here; the caller learns from the true
    // result that it has to fetch it through view().
    m_view = buildShellPage(entry, m_inputs, parent);
    // The page's snack bars go with it when another page takes its place.
    ToastHost::markPage(m_view);
    m_page = entry.page;
    return true;
}

} // namespace tovalia
