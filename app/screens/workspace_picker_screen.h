// The choice of a workspace, for an account with two or more workspaces and none chosen: one tile
// per workspace on a centred card.
#pragma once

#include "core/account_models.h"
#include "widgets/shell/workspace_tile.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tovalia {

class AuthController;
class KitText;
class StatusPill;

// The "登入帳號：" pill text for an account e-mail.
QString signedInAsText(const QString &email);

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
