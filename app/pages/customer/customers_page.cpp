#include "pages/customer/customers_page.h"

#include "core/workspace_controller.h"

namespace tovalia {

const QStringList &customersSectionNames()
{
    static const QStringList names{QStringLiteral("list"), QStringLiteral("broadcast")};
    return names;
}

CustomersPage::CustomersPage(WorkspaceController *ws, CustomersSection section, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Customers, customersSectionName(section)), parent), m_ws(ws),
      m_section(section)
{
}

void CustomersPage::setSection(CustomersSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Customers, customersSectionName(section)));
}

WorkspaceController *CustomersPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
