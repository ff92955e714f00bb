// The cloud setup wizard as a full-window page: create the shop, authorise Cloudflare, deploy;
// or, in upgrade mode, update the deployed service. Until the deployment features arrive it shows
// its title, the shop and a way back.
#pragma once

#include <QPointer>
#include <QWidget>

namespace tovalia {

class KitText;
class WorkspaceController;

class SetupWizard : public QWidget {
    Q_OBJECT
public:
    SetupWizard(WorkspaceController *ws, const QString &shopName, bool upgrade, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;
    QString shopName() const { return m_shopName; }
    bool upgrade() const { return m_upgrade; }
    QString title() const;

Q_SIGNALS:
    // The user leaves the wizard; whoever pushed it takes it away.
    void finished();

private:
    QPointer<WorkspaceController> m_ws;
    QString m_shopName;
    bool m_upgrade;
};

// Pushes a new wizard as a full-window page above `context` (the window's page stack); it leaves
// when the user is done with it.
SetupWizard *openSetupWizard(QWidget *context, WorkspaceController *ws, const QString &shopName, bool upgrade);

} // namespace tovalia
