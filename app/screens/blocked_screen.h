// Shown while this version of the console is no longer supported: the way to the update, a
// re-check, the switch to another workspace and signing out. With two or more workspaces and none
// chosen it shows the workspace picker first.
#pragma once

#include "core/account_models.h"
#include "screens/workspace_picker_screen.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QStackedLayout;

namespace tovalia {

class AuthController;
class KitText;
class StatusPill;

// "目前版本 <app> 已停止支援，請更新到 <latest, or 最新> 版後再使用。資料與登入狀態都會保留。"
QString updateRequiredMessage(const QString &appVersion, const std::optional<AccountStatus> &status);
// "立即更新" when the account announces a download address, else "檢查更新".
QString updateButtonText(const std::optional<AccountStatus> &status);
// "切換到其他店家", with "（目前：<shop>）" when a workspace is current.
QString switchWorkspaceText(const std::optional<WorkspaceRef> &current);

class BlockedScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 460;

    explicit BlockedScreen(AuthController *auth, QWidget *parent = nullptr);

    // The picker while a workspace must be chosen, else none.
    WorkspacePickerScreen *picker() const { return m_picker; }
    QWidget *updateForm() const { return m_form; }
    QString messageText() const;
    QPushButton *updateButton() const { return m_update; }
    QPushButton *recheckButton() const { return m_recheck; }
    // Shown only for accounts with two or more workspaces.
    QPushButton *switchButton() const { return m_switch; }
    QPushButton *logoutButton() const { return m_logout; }
    StatusPill *accountPill() const { return m_pill; }

private:
    QWidget *buildForm();
    void refresh();

    AuthController *m_auth;
    QStackedLayout *m_stack;
    QWidget *m_form = nullptr;
    QPointer<WorkspacePickerScreen> m_picker;
    KitText *m_message = nullptr;
    StatusPill *m_pill = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_recheck = nullptr;
    QPushButton *m_switch = nullptr;
    QPushButton *m_logout = nullptr;
};

} // namespace tovalia
