// The setup wizard's views of a move of the cloud service to another Cloudflare account: the move
// under way with its five steps, the cancelled move and the finished move with what was moved;
// and the question asked before a move starts. The wizard owns the part and shows its views in
// its card; the part follows the move it is given and says so by `changed`, and what leads out of
// its views (back to the console, the LINE connection, authorising Cloudflare again) it leaves to
// the wizard by signal. Like the wizard it does no moving itself: it shows the migration
// controller and calls its operations.
#pragma once

#include "models/setup/setup_wizard_rules.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

class QWidget;

namespace tovalia {

class MigrationController;
struct MigStep;
class WorkspaceController;

class MigrationSteps : public QObject {
    Q_OBJECT
public:
    // `host` (the wizard's page) owns the part; the cancel question opens over its window and the
    // addresses the views open report their failures there.
    MigrationSteps(WorkspaceController *ws, QWidget *host);

    // The move shown, or none.
    MigrationController *migration() const;
    // Shows and follows `m` from now on (none: no move).
    void setMigration(MigrationController *m);
    // The authorisation address to offer while the move waits for a new grant.
    void setCfAddressOffer(const CfAddressOffer &offer) { m_cfOffer = offer; }

    // The views of the move set: under way, cancelled, and finished. Each is made anew for the
    // wizard's card.
    QWidget *stepView();
    QWidget *cancelledView();
    QWidget *doneView();

    // Asks "搬到「accountName」？" with what the move does, over `context`'s window; true only
    // through "開始搬移", false for "先不要", closing or the dialog going away.
    static QCoro::Task<bool> confirmStart(QWidget *context, QString accountName, QString currentAccount);

Q_SIGNALS:
    // The move changed: the views are to be made again.
    void changed();
    // "回到工作台".
    void closeRequested();
    // "前往 LINE 連接".
    void lineConnectRequested();
    // "重新連接 Cloudflare" of a failed deployment step.
    void reconnectRequested();

private:
    QWidget *stepRow(const MigStep &step, bool last);
    QCoro::Task<void> cancelMove();
    void openAddress(const QString &address);

    QPointer<WorkspaceController> m_ws;
    QWidget *m_host;
    QPointer<MigrationController> m_migration;
    CfAddressOffer m_cfOffer;
};

} // namespace tovalia
