// The phone layout's "我的" page: the shop, the phone notifications, the pointer to the desktop
// console, the account (member, app version, sign-out) and the deletion of the account. It holds
// no state of its own and refreshes from the controllers it is given whenever they change.
#pragma once

#include "core/workspace_models.h"
#include "widgets/common/kit_pressable.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace tovalia {

class AuthController;
class ContactAvatar;
class CrossOaWatcher;
class DeleteAccountDialog;
class KitText;
class MobileCard;
class WorkspaceController;

// The label of a member's role on the phone: "店長", "櫃台", "服務人員", else "店主".
QString mobileRoleLabel(const QString &role);
// The shop's name: the workspace's display name, else the current workspace's shop name in the
// account's list, else the account's shop name, else "我的店家" (empty texts count as missing).
QString mobileShopName(const AuthController &auth, const WorkspaceController *ws);
// The line under the shop name: the role label alone with one workspace; with two or more the
// label, " · 共 ", the count and " 個官方帳號".
QString mobileShopLine(const QString &roleLabel, int workspaceCount);
// The LINE bot's picture: "line_bot"."picture_url" of the status reply when it is non-empty
// text; else the empty text.
QString botPictureOf(const std::optional<CloudStatus> &status);
// The "App 版本" value: the version, followed by "（可更新到 ", the latest version and "）"
// when an update is available.
QString mobileVersionText(const QString &appVersion, const QString &latestVersion, bool updateAvailable);
// The member's role in the current workspace.
QString mobileRoleOf(const AuthController &auth, const WorkspaceController *ws);

// A row of the account card: the label on the left; the value right-aligned on one line with an
// ellipsis, in the primary colour when the row has an action and a value, else muted; a chevron
// when the row has an action; at least 52 points high with a 1-point bottom border.
class MobileInfoRow : public KitPressable {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 52;

    explicit MobileInfoRow(const QString &label, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString &value);
    // A tap action; none makes the row inert.
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(m_action); }
    // The label in the error colour ("登出").
    void setDanger(bool danger);
    KitText *valueText() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    KitText *m_label;
    KitText *m_value;
    QWidget *m_chevron;
    std::function<void()> m_action;
    bool m_danger = false;
};

// What the page starts outside itself. Each has a default, except the shop picker, which the
// home shell provides.
struct MobileMoreHooks {
    // The shop picker; the shop card's tap with two or more workspaces.
    std::function<void(QWidget *context)> openShopPicker;
    // The application update; default `launchAppUpdate`.
    std::function<void(QWidget *context)> startAppUpdate;
    // The sign-out with confirmation; default `confirmLogout`.
    std::function<void(QWidget *context)> confirmLogout;
};

class MobileMorePage : public QWidget {
    Q_OBJECT
public:
    // `ws` (the current workspace's controller) and `cross` may be null.
    MobileMorePage(AuthController *auth, WorkspaceController *ws, CrossOaWatcher *cross, QWidget *parent = nullptr);
    ~MobileMorePage() override;

    void setHooks(MobileMoreHooks hooks);

    // Reads every value again from the controllers (called on their change notifications).
    void refresh();

    // The "刪除帳號" button: the deletion dialog with the is-owner flag.
    DeleteAccountDialog *openDeleteAccount();

    // The parts, for the shell and for tests.
    MobileCard *shopCard() const { return m_shopCard; }
    QString shopName() const;
    QString shopLine() const;
    bool showsSwitch() const;
    // The switch badge as shown; empty when hidden.
    QString switchBadgeText() const;
    ContactAvatar *avatar() const { return m_avatar; }
    MobileInfoRow *emailRow() const { return m_email; }
    MobileInfoRow *versionRow() const { return m_version; }
    MobileInfoRow *logoutRow() const { return m_logout; }
    QPushButton *deleteButton() const { return m_delete; }
    bool isOwner() const;

private:
    void onShopTapped();

    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_ws;
    QPointer<CrossOaWatcher> m_cross;
    MobileMoreHooks m_hooks;

    MobileCard *m_shopCard;
    ContactAvatar *m_avatar;
    KitText *m_shopName;
    KitText *m_shopLine;
    QWidget *m_switch;
    QWidget *m_switchBadge;
    MobileInfoRow *m_email;
    MobileInfoRow *m_version;
    MobileInfoRow *m_logout;
    QPushButton *m_delete;
};

} // namespace tovalia
