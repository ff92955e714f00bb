// The choice of a workspace, for an account with two or more workspaces and none chosen: one tile
// per workspace on a centred card.
#pragma once

#include "core/account_models.h"
#include "widgets/common/kit_pressable.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tovalia {

class AuthController;
class KitText;
class StatusPill;

// What a tile shows: the shop name, or "（未命名店家）" without one.
QString workspaceTileTitle(const WorkspaceRef &workspace);
// "你的店家" for the owner, else "<owner> 邀請你加入" with the owner's name, else "受邀加入".
QString workspaceTileSubtitle(const WorkspaceRef &workspace);
// The "登入帳號：" pill text for an account e-mail.
QString signedInAsText(const QString &email);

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

class WorkspacePickerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;

    explicit WorkspacePickerScreen(AuthController *auth, QWidget *parent = nullptr);

    QList<WorkspaceTile *> tiles() const;
    // The "登入帳號：" pill, or none while no account is known.
    StatusPill *accountPill() const;

private:
    void refresh();
    void choose(const QString &id);

    AuthController *m_auth;
    QWidget *m_tileBox;
    QVBoxLayout *m_tileLayout;
    StatusPill *m_accountPill;
    QList<WorkspaceRef> m_shown;
    bool m_built = false;
};

} // namespace tovalia
