// The rich-menu page. Until the rich-menu features arrive it shows its title.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>

namespace tovalia {

class WorkspaceController;

class RichMenuPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit RichMenuPage(WorkspaceController *ws, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;

private:
    QPointer<WorkspaceController> m_ws;
};

} // namespace tovalia
