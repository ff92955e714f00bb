// The customers page: the register (the roster) and the broadcasts, behind the cloud guard. Each
// section is built the first time it is shown and kept while the other one shows; a section the
// member's role may not open shows a notice instead, and a change of role swaps the two in place.
// The page makes the clients its sections share. Other pages ask it to open a customer through
// its open request (core/open_request.h).
#pragma once

#include "models/broadcast/broadcast_api.h"
#include "models/customer/customer_api.h"
#include "pages/placeholder_page.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <optional>

class QStackedLayout;

namespace tovalia {

class CloudGuard;
class CustomerNoPermission;
class OpenRequest;
class WorkerApi;
class WorkspaceController;

enum class CustomersSection { list, broadcast };
const QStringList &customersSectionNames();
inline QString customersSectionName(CustomersSection s) { return sectionNameIn(customersSectionNames(), s); }
inline std::optional<CustomersSection> customersSectionFromName(const QString &name)
{
    return sectionFromNameIn<CustomersSection>(customersSectionNames(), name);
}

class CustomersPage : public QWidget {
    Q_OBJECT
public:
    CustomersPage(WorkspaceController *ws, CustomersSection section, QWidget *parent = nullptr);
    ~CustomersPage() override;

    WorkspaceController *workspace() const;
    CustomersSection section() const { return m_section; }
    // The page keeps its sections and shows `section`, building it on its first visit.
    void setSection(CustomersSection section);

    CloudGuard *guard() const { return m_guard; }
    const QSet<CustomersSection> &shownSections() const { return m_shown; }
    // The section's view (the roster, the broadcasts) once built, else none.
    QWidget *sectionView(CustomersSection section) const;
    // The no-permission notice of the section while it shows, else none.
    CustomerNoPermission *notice(CustomersSection section) const;
    // What the section shows now (its view or its notice), none before its first visit.
    QWidget *shownWidget(CustomersSection section) const;

    // The clients the sections share: the shop's client (none without the shop's scope) and the
    // two over it, made on first use.
    WorkerApi *api();
    CustomerApi *customers();
    BroadcastApi *broadcasts();

    // The process-wide request to open a customer (the roster listens).
    static OpenRequest &openRequest();
    // Sets the request to none and then to the id; the caller then goes to "customers.list".
    static void openCustomer(qint64 customerId);

private:
    void rebuild();
    QWidget *makeView(CustomersSection section);

    QPointer<WorkspaceController> m_ws;
    CustomersSection m_section;
    CloudGuard *m_guard = nullptr;
    QWidget *m_content = nullptr;
    QStackedLayout *m_stack = nullptr;
    QSet<CustomersSection> m_shown;
    std::optional<CustomerApi> m_customers;
    std::optional<BroadcastApi> m_broadcasts;
    std::array<QWidget *, 2> m_slots{};
    std::array<QStackedLayout *, 2> m_slotStacks{};
    std::array<QPointer<QWidget>, 2> m_views{};
    std::array<QPointer<CustomerNoPermission>, 2> m_notices{};
};

} // namespace tovalia
