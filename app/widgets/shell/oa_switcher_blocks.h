// The two account blocks of the settings page: the account's own LINE Official Accounts with
// switch buttons and the add button (`OaAccountsBlock`), and the choice between the drop-down menu
// and the tab strip (`OaSwitchModeBlock`). Both are built on `SettingsBlock`.
#pragma once

#include "core/ui_prefs.h"
#include "core/workspace_models.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/shell/oa_switcher.h"
#include "models/shell/oa_switcher_model.h"
#include "widgets/shell/settings_block.h"

#include <QList>
#include <QPointer>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tovalia {

class AuthController;
class KitText;
class WorkspaceController;

// One row of the accounts block.
struct OaAccountRow {
    QString workspaceId; // empty for the stand-in row of an account without a list
    QString name;
    QString subtitle;
    std::optional<int> slot;
    std::optional<OaStatusPill> status;
    bool current = false;
    friend bool operator==(const OaAccountRow &, const OaAccountRow &) = default;
};

// Whether the settings page shows the accounts block: the account owns a workspace, or its list
// is empty and the member owns the current workspace.
bool oaAccountsVisibleFor(const QList<WorkspaceRef> &list, const QString &currentRole);

// The rows: one per owned workspace (the current one's status from its record and cloud status,
// the others' from their references); without owned ones, one row for the current workspace.
struct OaAccountFacts {
    std::optional<Workspace> workspace;        // WorkspaceController::workspace
    std::optional<CloudStatus> cloud;          // WorkspaceController::cloud
    std::optional<QString> shopDisplayName;    // WorkspaceController::shopDisplayName
    QString accountShopName;                   // AccountStatus::shopName, empty when none
};
QList<OaAccountRow> oaAccountRows(const OaSwitcherModel &model, const OaAccountFacts &facts);

// The help under the switch-mode choice.
QString oaSwitchModeHelp(OaSwitchMode mode, int workspaceCount);

class OaAccountsBlock : public SettingsBlock {
    Q_OBJECT
public:
    OaAccountsBlock(AuthController *auth, WorkspaceController *workspace, QWidget *parent = nullptr);

    static bool visibleFor(const AuthController &auth, const WorkspaceController &workspace);

    const QList<OaAccountRow> &rows() const { return m_rows; }
    QPushButton *addButton() const { return m_add; }
    // The "切換" button of a row, none for the current one.
    QPushButton *switchButtonFor(const QString &workspaceId) const;

    // Rebuilds the rows from the controllers (they notify; so does this).
    void refresh();

private:
    OaSwitcherModel model() const;

    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_workspace;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QPushButton *m_add;
    QList<OaAccountRow> m_rows;
    bool m_built = false;
};

// The two-segment choice of the switch mode.
class OaModeSegment : public KitPressable {
    Q_OBJECT
public:
    OaModeSegment(const QIcon &icon, const QString &label, QWidget *parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    QString label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QString m_label;
    bool m_chosen = false;
};

class OaSwitchModeBlock : public SettingsBlock {
    Q_OBJECT
public:
    // Loads `prefs` (the process-wide preferences when none) and follows them.
    OaSwitchModeBlock(int workspaceCount, bool first, UiPrefs *prefs = nullptr, QWidget *parent = nullptr);

    OaModeSegment *dropdownSegment() const { return m_dropdown; }
    OaModeSegment *tabsSegment() const { return m_tabs; }
    KitText *helpText() const { return m_help; }
    void setWorkspaceCount(int count);

private:
    void refresh();
    void choose(OaSwitchMode mode);

    QPointer<UiPrefs> m_prefs;
    int m_count;
    OaModeSegment *m_dropdown;
    OaModeSegment *m_tabs;
    KitText *m_help;
};

} // namespace tovalia
