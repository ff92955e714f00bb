// The strip that reminds the owner of an unfinished move of the cloud service to another
// Cloudflare account, above every page of that workspace, and offers to continue it in the setup
// wizard or to cancel it back to the old account; and the confirmation every cancel asks first.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

class QPushButton;

namespace tovalia {

class ShellBanner;
class WorkspaceController;

class MigrationResumeBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCancelledSnackMs = 4000;
    static constexpr int kRefusedSnackMs = 8000;

    MigrationResumeBanner(WorkspaceController *ws, const QString &shopName, QWidget *parent = nullptr);

    // True when the member is the owner and the loaded workspace holds an unfinished account
    // switch; false otherwise, also without a loaded workspace.
    static bool shouldShow(const WorkspaceController *ws);
    // "換帳號搬移還沒完成：正在從「A」搬到「B」。…" for a switching workspace; empty otherwise.
    static QString textFor(const WorkspaceController &ws);

    WorkspaceController *workspace() const;
    QString shopName() const { return m_shopName; }
    QString text() const;
    // A cancel started here is in progress.
    bool busy() const { return m_busy; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *continueButton() const { return m_continue; }

private:
    void refresh();
    void openWizard();
    QCoro::Task<void> cancelFlow();

    QPointer<WorkspaceController> m_ws;
    QString m_shopName;
    ShellBanner *m_banner;
    QPushButton *m_cancel;
    QPushButton *m_continue;
    bool m_busy = false;
};

// Asks "取消搬移？" before a move is cancelled, naming the account the workspace goes back to and the
// one whose new service is left unused. True only when "取消搬移" was pressed; "繼續搬移", Escape,
// the close button or the dialog's end give false.
QCoro::Task<bool> confirmCancelMigration(QWidget *context, QString fromAccount, QString toAccount);

} // namespace tovalia
