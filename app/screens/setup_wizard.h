// The cloud setup wizard as a full-window page: name the shop, authorise Cloudflare, deploy (or,
// in upgrade mode, update the deployed service or move it to another Cloudflare account), and see
// where it runs and whether LINE is connected. The page does no deployment work: it shows the
// workspace controller's authorisation and run and the migration controller's move (through the
// move views it owns, `MigrationSteps`), rebuilds on every change of either, and calls their
// operations. Closing it stops nothing.
#pragma once

#include "models/setup/setup_wizard_rules.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace tovalia {

class AppCard;
class Callout;
class KitText;
class MigrationController;
class MigrationSteps;
class WizardStepper;
class WorkspaceController;

class SetupWizard : public QWidget {
    Q_OBJECT
public:
    SetupWizard(WorkspaceController *ws, const QString &shopName, bool upgrade, QWidget *parent = nullptr);
    ~SetupWizard() override;

    WorkspaceController *workspace() const;
    QString shopName() const { return m_shopName; }
    bool upgrade() const { return m_upgrade; }
    // The title bar's title.
    QString title() const;

    // What the page shows now.
    int step() const { return m_step; }
    MigrationController *migration() const;
    const std::optional<QString> &chosenAccount() const { return m_chosen; }
    const InitialRunId &initialRunId() const { return m_initialRun; }
    bool cloudCheckDone() const { return m_checkDone; }
    WizardStepper *stepper() const { return m_stepper; }
    QLineEdit *shopField() const { return m_shopField; }
    const CfAddressOffer &cfAddressOffer() const { return m_cfOffer; }
    // The card's height is still animating to its body.
    bool animating() const;

Q_SIGNALS:
    // The user leaves the wizard; whoever pushed it takes it away.
    void finished();

private:
    void rebuild();
    void scheduleRebuild();
    void setBody(QWidget *body, const QString &key);
    void animateCard(int from);
    void close();

    // The step views.
    QWidget *shopStep();
    QWidget *cfStep();
    QWidget *deployStep();
    QWidget *doneStep();
    QWidget *lineBlock(LineState state);

    void saveShop();
    QCoro::Task<void> saveShopTask();
    void connectCf();
    // "沒有看到瀏覽器？重新開啟授權頁": a new authorisation, whose address is then shown to copy.
    void connectCfAgain();
    QCoro::Task<void> connectTask(bool again);
    void checkCloudOnce();
    QCoro::Task<void> checkCloudTask();
    void continueDrivenRun();
    QCoro::Task<void> startMigration(QString accountId, QString accountName);
    void goLineConnect();
    bool openAddress(const QString &address);

    QPointer<WorkspaceController> m_ws;
    QString m_shopName;
    bool m_upgrade;

    std::optional<QString> m_shopError;
    bool m_saving = false;
    std::optional<QString> m_chosen;
    InitialRunId m_initialRun;
    MigrationSteps *m_move = nullptr;
    bool m_checkStarted = false;
    bool m_checkDone = false;
    CfAddressOffer m_cfOffer;
    std::optional<QString> m_continuedRun; // the run this page asked the controller to drive on
    bool m_rebuildQueued = false;
    bool m_closed = false;
    int m_step = -1;

    KitText *m_title = nullptr;
    KitText *m_titleShop = nullptr;
    QScrollArea *m_scroll = nullptr;
    WizardStepper *m_stepper = nullptr;
    Callout *m_notReady = nullptr;
    AppCard *m_card = nullptr;
    QWidget *m_body = nullptr;
    QString m_bodyKey;
    QVariantAnimation *m_cardAnimation = nullptr;
    // The shop step's field lives as long as the page: it is never made again while typed in.
    QLineEdit *m_shopField = nullptr;
    KitText *m_shopErrorText = nullptr;
    QPushButton *m_shopNext = nullptr;
};

// Pushes a new wizard as a full-window page above `context` (the window's page stack); it leaves
// when the user is done with it.
SetupWizard *openSetupWizard(QWidget *context, WorkspaceController *ws, const QString &shopName, bool upgrade);

} // namespace tovalia
