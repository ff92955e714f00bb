#include "pages/inbox_page.h"

#include "core/workspace_controller.h"

namespace tovalia {

const QStringList &inboxSectionNames()
{
    static const QStringList names{QStringLiteral("conversations"), QStringLiteral("canned")};
    return names;
}

InboxPage::InboxPage(WorkspaceController *ws, InboxSection section, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Inbox, inboxSectionName(section)), parent), m_ws(ws), m_section(section)
{
}

void InboxPage::setSection(InboxSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Inbox, inboxSectionName(section)));
}

WorkspaceController *InboxPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
