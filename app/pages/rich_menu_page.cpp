/*
 * Stands in for the page with its navigation title; the workspace pointer is guarded and reads
 * null after its destruction.
 */
#include "pages/rich_menu_page.h"

#include "core/workspace_controller.h"

namespace tovalia {

RichMenuPage::RichMenuPage(WorkspaceController *ws, QWidget *parent) : PlaceholderPage(navTitleFor(NavPage::RichMenu), parent), m_ws(ws) {}

WorkspaceController *RichMenuPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
