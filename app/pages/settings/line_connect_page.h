// Where the shop connects its LINE Official Account to its cloud service, sees whether LINE
// delivers, tests the webhook, replaces the credentials and disconnects. Embedded in the settings
// page (inside its cloud guard) it has a page header with pull-to-refresh; pushed on its own it
// has the title bar "連接 LINE 官方帳號" with a way back and closes with its shop. Only the owner
// (permission "line") connects, replaces and disconnects; every member may look and re-test.
#pragma once

#include "models/settings/line_connect_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class CopyField;
class LineCheckCard;
class LineCredentialForm;
class LineGuideExpander;
class LineGuideSteps;
class PageBody;
class StatusHero;
class WorkspaceController;

class LineConnectPage : public QWidget, private LineConnectPrompts {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1080;
    // The stand-alone page centres its content from this window width.
    static constexpr int kCentredFrom = 1128;
    // The guide and the connect form stand side by side from this content width.
    static constexpr int kSideBySideFrom = 860;

    LineConnectPage(WorkspaceController *ws, bool embedded, QWidget *parent = nullptr);
    ~LineConnectPage() override;

    WorkspaceController *workspace() const { return m_ws.data(); }
    bool embedded() const { return m_embedded; }
    QString title() const;

    // What the page decides; the page draws it after every change.
    LineConnectController *controller() const { return m_ctl; }
    // The state, as the controller holds it.
    const std::optional<LineStatus> &status() const { return m_ctl->status(); }
    bool isLoading() const { return m_ctl->isLoading(); }
    const std::optional<QString> &loadError() const { return m_ctl->loadError(); }
    bool isSaving() const { return m_ctl->isSaving(); }
    const std::optional<QString> &saveError() const { return m_ctl->saveError(); }
    bool lineRejected() const { return m_ctl->lineRejected(); }
    bool isEditing() const { return m_ctl->isEditing(); }
    bool isTesting() const { return m_ctl->isTesting(); }
    const std::optional<WebhookTestResult> &testResult() const { return m_ctl->testResult(); }
    bool justSaved() const { return m_ctl->justSaved(); }
    bool isDisconnecting() const { return m_ctl->isDisconnecting(); }
    bool canManage() const { return m_ctl->canManage(); }
    QString webhookAddress() const { return m_ctl->webhookAddress(); }
    bool showsCheckCard() const { return m_ctl->showsCheckCard(); }
    bool configured() const { return m_ctl->configured(); }

    // What the page shows now, for tests (none when not shown).
    QToolButton *refreshButton() const { return m_refresh; }
    StatusHero *hero() const;
    QPushButton *retestButton() const;
    QPushButton *editButton() const;
    QPushButton *disconnectButton() const;
    Callout *testCallout() const;
    LineCheckCard *checkCard() const;
    Callout *lockCallout() const;
    Callout *inactiveCallout() const;
    Callout *mismatchCallout() const;
    CopyField *webhookField() const;
    // The form, shown only in connect mode (owner, not connected) or while replacing.
    LineCredentialForm *form() const { return m_form; }
    bool showsForm() const;
    LineGuideExpander *guideExpander() const;
    LineGuideSteps *guideSteps() const;
    QWidget *guideCard() const { return m_guideCard.data(); }
    QWidget *errorState() const { return m_errorState.data(); }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    // The user leaves the stand-alone page (its title bar's back), or its shop ends.
    void finished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<bool> confirmDisconnect() override;
    void startLoad();
    void changed();
    void rebuild();
    void buildContent(QVBoxLayout *column);
    QWidget *buildHero();
    QWidget *buildTestCallout();
    void placeStandAloneMargins();

    QPointer<WorkspaceController> m_ws;
    bool m_embedded;
    LineConnectController *m_ctl = nullptr;

    bool m_guideOpen = false;
    bool m_started = false;
    // What the last rebuild showed of the workspace.
    bool m_builtManage = false;
    QString m_builtAddress;
    // The failure the form shows now.
    std::optional<QString> m_formError;
    bool m_formRejected = false;

    // The frames.
    PageBody *m_body = nullptr;       // embedded
    QScrollArea *m_scroll = nullptr;  // stand-alone
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QToolButton *m_refresh = nullptr;
    // The credential inputs live as long as the page; every rebuild places them again.
    LineCredentialForm *m_form = nullptr;

    // What the last rebuild made.
    QPointer<QWidget> m_errorState;
    QPointer<StatusHero> m_hero;
    QPointer<QPushButton> m_retest;
    QPointer<QPushButton> m_edit;
    QPointer<QPushButton> m_disconnect;
    QPointer<Callout> m_testCallout;
    QPointer<LineCheckCard> m_checkCard;
    QPointer<Callout> m_lockCallout;
    QPointer<Callout> m_inactiveCallout;
    QPointer<Callout> m_mismatchCallout;
    QPointer<CopyField> m_webhookField;
    QPointer<LineGuideExpander> m_expander;
    QPointer<LineGuideSteps> m_guide;
    QPointer<QWidget> m_guideCard;
};

} // namespace tovalia
