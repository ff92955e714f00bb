// The reports page. Until the reports arrive it shows its title.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>

namespace tovalia {

class WorkspaceController;

class ReportsPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ReportsPage(WorkspaceController *ws, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;

private:
    QPointer<WorkspaceController> m_ws;
};

} // namespace tovalia
