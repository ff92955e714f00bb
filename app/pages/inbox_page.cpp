/*
 * Switches one page between the two inbox sections. The constructor and setSection() settle the
 * section and title, then showSection() arranges the shared column for it. The canned-reply store
 * and manager are made on demand and kept, so later visits reuse them.
 */
#include "pages/inbox_page.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "widgets/common/kit_text.h"
#include "widgets/inbox_canned_manager.h"
#include "widgets/inbox_canned_replies.h"

#include <QVBoxLayout>

namespace tovalia {

// Kept in the order of the InboxSection enumerators.
const QStringList &inboxSectionNames()
{
    static const QStringList names{QStringLiteral("conversations"), QStringLiteral("canned")};
    return names;
}

InboxPage::InboxPage(WorkspaceController *ws, InboxSection section, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Inbox, inboxSectionName(section)), parent), m_ws(ws), m_section(section)
{
    showSection();
}

void InboxPage::setSection(InboxSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Inbox, inboxSectionName(section)));
    showSection();
}

// The API client is made together with the store that uses it, and tolerates a missing workspace
// by taking a null network manager.
CannedRepliesController *InboxPage::canned()
{
    if (!m_canned) {
        m_api = new WorkerApi(m_ws.data(), m_ws ? m_ws->nam() : nullptr, this);
        m_canned = new CannedRepliesController(m_api, this);
    }
    return m_canned;
}

void InboxPage::showSection()
{
    const bool cannedShown = m_section == InboxSection::canned;
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The manager, built on the first visit and kept, has a page header of its own.
    if (cannedShown && !m_manager) {
        m_manager = new CannedRepliesManager(canned(), false, this);
        column->insertWidget(1, m_manager, 1);
    }
    if (m_manager)
        m_manager->setVisible(cannedShown);
    if (auto *title = findChild<KitText *>(QString(), Qt::FindDirectChildrenOnly))
        title->setVisible(!cannedShown);
    column->setContentsMargins(cannedShown ? QMargins() : QMargins(32, 28, 32, 48));
    // The last item gives up its stretch while the manager shows, leaving the spare height to the
    // manager's stretch of 1.
    column->setStretch(column->count() - 1, cannedShown ? 0 : 1);
}

WorkspaceController *InboxPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
