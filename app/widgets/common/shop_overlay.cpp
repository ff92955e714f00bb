/*
 * Ties the closing of an overlay to the end of the current workspace scope through a one-time
 * signal connection.
 */
#include "widgets/common/shop_overlay.h"

#include "models/workspace_scope.h"

#include <QWidget>

namespace tovalia {

void closeWithShop(QWidget *overlay, std::function<void()> close)
{
    WorkspaceScope *scope = WorkspaceScope::current();
    if (!overlay || !scope)
        return;
    if (!close) {
        close = [overlay] {
            overlay->hide();
            overlay->deleteLater();
        };
    }
    // With the overlay as context, destroying it earlier drops the connection.
    QObject::connect(scope, &WorkspaceScope::ending, overlay, std::move(close), Qt::SingleShotConnection);
}

} // namespace tovalia
