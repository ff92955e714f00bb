/*
 * Shows the navigation title as a placeholder page and holds the workspace through a guarded
 * pointer, so workspace() gives null once it is destroyed.
 */
#include "pages/reports_page.h"

#include "core/workspace_controller.h"

namespace tovalia {

ReportsPage::ReportsPage(WorkspaceController *ws, QWidget *parent) : PlaceholderPage(navTitleFor(NavPage::Reports), parent), m_ws(ws) {}

WorkspaceController *ReportsPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
