/*
 * A titled placeholder page that tracks its workspace controller weakly: workspace() gives null
 * after the controller's destruction.
 */
#include "pages/staff_page.h"

#include "core/workspace_controller.h"

namespace tovalia {

StaffPage::StaffPage(WorkspaceController *ws, QWidget *parent) : PlaceholderPage(navTitleFor(NavPage::Staff), parent), m_ws(ws) {}

WorkspaceController *StaffPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
