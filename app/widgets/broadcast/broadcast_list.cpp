#include "widgets/broadcast/broadcast_list.h"

#include "core/workspace_controller.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"

#include <QVBoxLayout>

namespace tovalia {

BroadcastSectionView::BroadcastSectionView(WorkspaceController *ws, BroadcastApi *api, CustomerApi *customers,
                                           QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api), m_customers(customers)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new EmptyState(lineIcon(Icon::megaphone), tr("群發訊息"), tr("還沒有群發訊息"), this));
}

} // namespace tovalia
