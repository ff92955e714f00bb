// One workspace of the account as a tappable row: the workspace picker's tiles and the settings
// page's switch list.
#pragma once

#include "core/account_models.h"
#include "widgets/common/kit_pressable.h"

#include <functional>

namespace tovalia {

class KitText;

// What a tile shows: the shop name, or "（未命名店家）" without one.
QString workspaceTileTitle(const WorkspaceRef &workspace);
// "你的店家" for the owner, else "<owner> 邀請你加入" with the owner's name, else "受邀加入".
QString workspaceTileSubtitle(const WorkspaceRef &workspace);

// One workspace as a tappable row on a card; `current` marks the workspace in use.
class WorkspaceTile : public KitPressable {
    Q_OBJECT
public:
    WorkspaceTile(const WorkspaceRef &workspace, std::function<void()> onTap, bool current, QWidget *parent = nullptr);

    const WorkspaceRef &workspace() const { return m_workspace; }
    bool isCurrent() const { return m_current; }
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkspaceRef m_workspace;
    bool m_current;
    KitText *m_title;
    KitText *m_subtitle;
};

} // namespace tovalia
