// The banner that offers to continue or cancel an unfinished move of the cloud service to another
// Cloudflare account. Until the migration features arrive it only says that a move is unfinished.
#pragma once

#include <QPointer>
#include <QWidget>

namespace tovalia {

class ShellBanner;
class WorkspaceController;

class MigrationResumeBanner : public QWidget {
    Q_OBJECT
public:
    MigrationResumeBanner(WorkspaceController *ws, const QString &shopName, QWidget *parent = nullptr);

    // True when the member is the owner and the loaded workspace holds an unfinished account
    // switch; false otherwise, also without a loaded workspace.
    static bool shouldShow(const WorkspaceController *ws);

    WorkspaceController *workspace() const;
    QString shopName() const { return m_shopName; }
    QString text() const;

private:
    QPointer<WorkspaceController> m_ws;
    QString m_shopName;
    ShellBanner *m_banner;
};

} // namespace tovalia
