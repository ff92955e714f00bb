#include "screens/shell_pages.h"

#include "pages/bookings_page.h"
#include "pages/customers_page.h"
#include "pages/dashboard_page.h"
#include "pages/inbox_page.h"
#include "pages/knowledge_page.h"
#include "pages/reports_page.h"
#include "pages/rich_menu_page.h"
#include "pages/settings_page.h"
#include "pages/staff_page.h"
#include "widgets/cloud_guard.h"
#include "widgets/sidebar_icons.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString uiText(const char *text) { return QCoreApplication::translate("HomeShell", text); }

template <typename E>
E sectionOr(std::optional<E> section, E fallback)
{
    return section.value_or(fallback);
}

} // namespace

QWidget *buildShellPage(const NavEntry &entry, const ShellPageInputs &in, QWidget *parent)
{
    const QString section = entry.section();
    switch (entry.page) {
    case NavPage::Dashboard:
        return new DashboardPage(in.auth, in.ws, in.go, in.notifier, parent);
    case NavPage::Reports:
        return new ReportsPage(in.ws, parent);
    case NavPage::Inbox:
        return new InboxPage(in.ws, sectionOr(inboxSectionFromName(section), InboxSection::conversations), parent);
    case NavPage::Customers:
        return new CustomersPage(in.ws, sectionOr(customersSectionFromName(section), CustomersSection::list), parent);
    case NavPage::Bookings:
        return new BookingsPage(in.ws, sectionOr(bookingSectionFromName(section), BookingSection::calendar), parent);
    case NavPage::Staff: {
        // The one page whose cloud guard the shell places.
        auto *page = new StaffPage(in.ws);
        return new CloudGuard(in.ws, navIcon(NavIcon::BadgeFilled), uiText("員工名單"),
                              {uiText("記錄加入官方帳號的員工"), uiText("通知開關、連結預約人員與業績")}, page, parent);
    }
    case NavPage::Knowledge: {
        const auto go = in.go;
        return new KnowledgePage(
            in.ws, sectionOr(aiSectionFromName(section), AiSection::kb),
            [go](AiSection s) {
                if (go)
                    go(u"ai."_s + aiSectionName(s));
            },
            parent);
    }
    case NavPage::RichMenu:
        return new RichMenuPage(in.ws, parent);
    case NavPage::Settings:
        return new SettingsPage(in.auth, in.ws, sectionOr(settingsSectionFromName(section), SettingsSection::shop),
                                parent);
    }
    return nullptr;
}

void applyShellSection(QWidget *view, const NavEntry &entry)
{
    const QString section = entry.section();
    if (auto *p = qobject_cast<InboxPage *>(view))
        p->setSection(sectionOr(inboxSectionFromName(section), InboxSection::conversations));
    else if (auto *p = qobject_cast<CustomersPage *>(view))
        p->setSection(sectionOr(customersSectionFromName(section), CustomersSection::list));
    else if (auto *p = qobject_cast<BookingsPage *>(view))
        p->setSection(sectionOr(bookingSectionFromName(section), BookingSection::calendar));
    else if (auto *p = qobject_cast<KnowledgePage *>(view))
        p->setSection(sectionOr(aiSectionFromName(section), AiSection::kb));
    else if (auto *p = qobject_cast<SettingsPage *>(view))
        p->setSection(sectionOr(settingsSectionFromName(section), SettingsSection::shop));
}

bool ShellPageTable::show(const NavEntry &entry, QWidget *parent)
{
    if (m_view && m_page == entry.page) {
        applyShellSection(m_view, entry);
        return false;
    }
    if (m_view) {
        m_view->hide();
        m_view->deleteLater(); // the click that led here may still be running inside it
    }
    m_view = buildShellPage(entry, m_inputs, parent);
    m_page = entry.page;
    return true;
}

} // namespace tovalia
