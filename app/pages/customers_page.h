// The customers page: the roster and the broadcasts. Until the customer features arrive it shows
// its title; its open request already works.
#pragma once

#include "pages/open_request.h"
#include "pages/placeholder_page.h"

#include <QPointer>

namespace tovalia {

class WorkspaceController;

enum class CustomersSection { list, broadcast };
const QStringList &customersSectionNames();
inline QString customersSectionName(CustomersSection s) { return sectionNameIn(customersSectionNames(), s); }
inline std::optional<CustomersSection> customersSectionFromName(const QString &name)
{
    return sectionFromNameIn<CustomersSection>(customersSectionNames(), name);
}

class CustomersPage : public PlaceholderPage {
    Q_OBJECT
public:
    CustomersPage(WorkspaceController *ws, CustomersSection section, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;
    CustomersSection section() const { return m_section; }
    void setSection(CustomersSection section);

    // The process-wide request to open a customer.
    static OpenRequest &openRequest();
    // Sets the request to none and then to the id; does not navigate.
    static void openCustomer(qint64 customerId);

private:
    QPointer<WorkspaceController> m_ws;
    CustomersSection m_section;
};

} // namespace tovalia
