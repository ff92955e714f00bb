// Where the shop connects its LINE Official Account to its cloud service, sees whether LINE
// delivers, tests the webhook, replaces the credentials and disconnects. Embedded in the settings
// page (inside its cloud guard) it has a page header with pull-to-refresh; pushed on its own it
// has the title bar "連接 LINE 官方帳號" with a way back and closes with its shop. Only the owner
// (permission "line") connects, replaces and disconnects; every member may look and re-test.
#pragma once

#include "models/settings/line_connection.h"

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
class WorkerApi;
class WorkspaceController;

class LineConnectPage : public QWidget {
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

    // The state.
    const std::optional<LineStatus> &status() const { return m_status; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool lineRejected() const { return m_lineRejected; }
    bool isEditing() const { return m_editing; }
    bool isTesting() const { return m_testing; }
    const std::optional<WebhookTestResult> &testResult() const { return m_testResult; }
    bool justSaved() const { return m_justSaved; }
    bool isDisconnecting() const { return m_disconnecting; }
    // Derived: the member may connect, replace and disconnect; the webhook address to show; the
    // check card's condition.
    bool canManage() const;
    QString webhookAddress() const;
    bool showsCheckCard() const;
    bool configured() const { return m_status && m_status->configured; }

    // The steps, each a coroutine that ends quietly when the page goes first.
    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> retest();
    QCoro::Task<void> disconnectChannel();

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
    WorkerApi *api() const;
    void startLoad();
    void snack(const QString &text);
    void rebuild();
    void buildContent(QVBoxLayout *column);
    QWidget *buildHero();
    QWidget *buildTestCallout();
    void placeStandAloneMargins();

    QPointer<WorkspaceController> m_ws;
    bool m_embedded;

    std::optional<LineStatus> m_status;
    bool m_loading = true;
    std::optional<QString> m_loadError;
    bool m_saving = false;
    std::optional<QString> m_saveError;
    bool m_lineRejected = false;
    bool m_editing = false;
    bool m_testing = false;
    std::optional<WebhookTestResult> m_testResult;
    bool m_justSaved = false;
    bool m_disconnecting = false;
    bool m_guideOpen = false;
    bool m_started = false;
    int m_statusSeq = 0;    // every status read and connect takes the next number
    int m_loadsRunning = 0;
    // What the last rebuild showed of the workspace.
    bool m_builtManage = false;
    QString m_builtAddress;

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
