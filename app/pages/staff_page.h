// The staff list page. Until the staff features arrive it shows its title.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>

namespace tovalia {

class WorkspaceController;

class StaffPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StaffPage(WorkspaceController *ws, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;

private:
    QPointer<WorkspaceController> m_ws;
};

} // namespace tovalia
