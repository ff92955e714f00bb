/*
 * Wraps a shell banner that says the move of the cloud service to another Cloudflare account is
 * unfinished, and decides who gets to see it.
 */
#include "widgets/shell/migration_banner.h"

#include "core/workspace_controller.h"
#include "widgets/common/icons.h"
#include "widgets/shell/shell_banner.h"

#include <QVBoxLayout>

namespace tovalia {

MigrationResumeBanner::MigrationResumeBanner(WorkspaceController *ws, const QString &shopName, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_shopName(shopName)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_banner = new ShellBanner(lineIcon(Icon::cloud), tr("雲端客服搬移到其他 Cloudflare 帳號尚未完成。"),
                               [](const AppTheme &t) { return t.tokens.warning; }, nullptr, this);
    layout->addWidget(m_banner);
}

// The order matters: the controller and its workspace must exist before the switching flag is
// read. Roles other than owner get false even while a move is pending.
bool MigrationResumeBanner::shouldShow(const WorkspaceController *ws)
{
    return ws && ws->workspace() && ws->workspace()->switching && ws->role() == QLatin1String("owner");
}

QString MigrationResumeBanner::text() const { return m_banner->text(); }

WorkspaceController *MigrationResumeBanner::workspace() const { return m_ws.data(); }

} // namespace tovalia
