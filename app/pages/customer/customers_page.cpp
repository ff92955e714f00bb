/*
 * Fills the customers page through two levels of stacks: the outer one picks the section, and each
 * section's slot picks between its view and a no-permission notice. Construction, a change of
 * section and each workspace change lead to rebuild(), which decides from the guard, the scope and
 * the member's permissions what the visited sections show. Views and notices are made when first
 * needed and then kept. The views share the API objects held in this page, which sets the order of
 * destruction.
 */
#include "pages/customer/customers_page.h"

#include "core/open_request.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/workspace_scope.h"
#include "widgets/broadcast/broadcast_list.h"
#include "widgets/common/icons.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/customer/customer_roster.h"
#include "widgets/shell/cloud_guard.h"

#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

int indexOf(CustomersSection section) { return static_cast<int>(section); }

} // namespace

const QStringList &customersSectionNames()
{
    // In the order of the CustomersSection enumerators, whose values also index the slot, view and
    // notice arrays.
    static const QStringList names{QStringLiteral("list"), QStringLiteral("broadcast")};
    return names;
}

CustomersPage::CustomersPage(WorkspaceController *ws, CustomersSection section, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_section(section)
{
    m_content = new QWidget;
    m_stack = new QStackedLayout(m_content);
    for (int i = 0; i < 2; ++i) {
        m_slots[i] = new QWidget(m_content);
        m_slotStacks[i] = new QStackedLayout(m_slots[i]);
        m_stack->addWidget(m_slots[i]);
    }
    m_guard = new CloudGuard(ws, lineIcon(Icon::people), tr("顧客"),
                             {tr("加好友、傳訊息、預約過的客人自動存入顧客名冊"), tr("標籤、備註、生日、到店次數與消費紀錄"),
                              tr("依條件分眾群發 LINE 訊息，可排程")},
                             m_content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &CustomersPage::rebuild);
    rebuild();
}

// The views are children of the slots, which QWidget would delete only after m_customers and
// m_broadcasts are destroyed, so they are deleted here. Deleting the null pointer of an unbuilt
// view does nothing.
CustomersPage::~CustomersPage()
{
    // The sections end before the clients they borrow.
    for (QPointer<QWidget> &view : m_views)
        delete view.data();
}

WorkspaceController *CustomersPage::workspace() const { return m_ws.data(); }

void CustomersPage::setSection(CustomersSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    rebuild();
}

QWidget *CustomersPage::sectionView(CustomersSection section) const { return m_views[indexOf(section)].data(); }

CustomerNoPermission *CustomersPage::notice(CustomersSection section) const
{
    CustomerNoPermission *n = m_notices[indexOf(section)].data();
    // A notice is kept after permission returns, so its existence alone does not mean it shows; it
    // must also be the slot's current widget.
    return n && m_slotStacks[indexOf(section)]->currentWidget() == n ? n : nullptr;
}

QWidget *CustomersPage::shownWidget(CustomersSection section) const
{
    if (!m_shown.contains(section))
        return nullptr;
    return m_slotStacks[indexOf(section)]->currentWidget();
}

WorkerApi *CustomersPage::api()
{
    // The shop's one client, which its scope holds; none without a scope.
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->api() : nullptr;
}

CustomerApi *CustomersPage::customers()
{
    // Made on first use; by the time makeView() asks for it, rebuild() has already found a scope.
    // The object lives inside the page, so the reference given to a view holds until the page's
    // members are destroyed.
    if (!m_customers)
        m_customers.emplace(api());
    return &*m_customers;
}

BroadcastApi *CustomersPage::broadcasts()
{
    if (!m_broadcasts)
        m_broadcasts.emplace(api());
    return &*m_broadcasts;
}

QWidget *CustomersPage::makeView(CustomersSection section)
{
    switch (section) {
    case CustomersSection::list:
        return new CustomerRosterView(m_ws, *customers(), &openRequest());
    case CustomersSection::broadcast:
        return new BroadcastSectionView(m_ws, broadcasts(), customers());
    }
    return new QWidget;
}

void CustomersPage::rebuild()
{
    // Nothing is built (and nothing asked of the service) until the guard lets the page show, nor
    // without the shop's scope: the sections talk through its client alone.
    if (m_ws && cloudGuardDecision(*m_ws) != GuardView::page)
        return;
    if (!WorkspaceScope::of(m_ws.data()))
        return;
    // Sections are only ever added here, so a visited one is kept up to date even while hidden.
    // With both visited and the broadcasts in front, losing "customers" puts the notice in the
    // roster's slot at once, and the broadcasts stay in front.
    m_shown.insert(m_section);
    for (CustomersSection s : {CustomersSection::list, CustomersSection::broadcast}) {
        if (!m_shown.contains(s))
            continue;
        const int i = indexOf(s);
        const QString permission = s == CustomersSection::list ? u"customers"_s : u"broadcast"_s;
        const bool allowed = !m_ws || m_ws->can(permission);
        QStackedLayout *slot = m_slotStacks[i];
        if (allowed) {
            // A view whose permission was lost is still there behind the notice, so when the
            // permission returns the same view comes back instead of a new one.
            if (!m_views[i]) {
                m_views[i] = makeView(s);
                slot->addWidget(m_views[i]);
            }
            slot->setCurrentWidget(m_views[i]);
        } else {
            if (!m_notices[i]) {
                m_notices[i] = new CustomerNoPermission(s == CustomersSection::list ? tr("顧客名冊") : tr("群發訊息"));
                slot->addWidget(m_notices[i]);
            }
            slot->setCurrentWidget(m_notices[i]);
        }
    }
    // The section not shown is hidden: it takes no input and its animations stop, but it keeps
    // its state.
    m_stack->setCurrentWidget(m_slots[indexOf(m_section)]);
}

OpenRequest &CustomersPage::openRequest() { return OpenRequests::customer(); }

void CustomersPage::openCustomer(qint64 customerId) { OpenRequests::openCustomer(customerId); }

} // namespace tovalia

#include "moc_customers_page.cpp"
