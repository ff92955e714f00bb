// The customers page: the roster and the broadcasts. Until the customer features arrive it shows
// its title; its open request is in core/open_request.h.
#pragma once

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

private:
    QPointer<WorkspaceController> m_ws;
    CustomersSection m_section;
};

} // namespace tovalia
