// What the LINE connection page decides, apart from how it looks: the channel's status and the
// four steps that read, connect, test and remove it, with their states (loading, saving, testing,
// disconnecting), the failure each leaves and whether the credentials were just saved. The page
// draws the state after every `changed`, shows every `notice` as a one-line message, empties its
// credential form on `credentialsTaken`, and answers the disconnect question through
// LineConnectPrompts. Answers that arrive after the controller is gone are dropped.
#pragma once

#include "models/settings/line_connection.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// How the controller asks the member. A question that goes without an answer answers false.
class LineConnectPrompts {
public:
    virtual ~LineConnectPrompts() = default;
    // Before the credentials are removed: whether to disconnect.
    virtual QCoro::Task<bool> confirmDisconnect() = 0;
};

class LineConnectController : public QObject {
    Q_OBJECT
public:
    // `prompts` outlives the controller.
    LineConnectController(WorkspaceController *ws, LineConnectPrompts *prompts, QObject *parent = nullptr);
    ~LineConnectController() override;

    WorkspaceController *workspace() const;

    // The state.
    const std::optional<LineStatus> &status() const { return m_status; }
    // Until the first read has ended the page counts as loading.
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    // The last save's failure was LINE refusing the credentials.
    bool lineRejected() const { return m_lineRejected; }
    // The owner is replacing the credentials of a connected channel.
    bool isEditing() const { return m_editing; }
    bool isTesting() const { return m_testing; }
    const std::optional<WebhookTestResult> &testResult() const { return m_testResult; }
    bool justSaved() const { return m_justSaved; }
    bool isDisconnecting() const { return m_disconnecting; }
    bool configured() const { return m_status && m_status->configured; }

    // Derived: the member may connect, replace and disconnect (permission "line"); the webhook
    // address to show (the status's, else the workspace's); whether the check card shows (just
    // saved, or connected with LINE's webhook switched off).
    bool canManage() const;
    QString webhookAddress() const;
    bool showsCheckCard() const;

    // Opens or closes the replacement of the credentials; closing keeps the last failure.
    void setEditing(bool editing);
    // Leaves the replacement: the failure goes with it.
    void cancelEditing();

    // GET the status. Only the answer of the latest read is applied, and none that a connect
    // has overtaken.
    QCoro::Task<void> load();
    // Sends the two credentials (trimmed); either empty: the failure says so and nothing is sent.
    QCoro::Task<void> save(QString secret, QString token);
    // Asks LINE for a test delivery, then reads the status again.
    QCoro::Task<void> retest();
    // Asks, removes the credentials, then reads the status again.
    QCoro::Task<void> disconnectChannel();
    // load() without waiting.
    void startLoad();

Q_SIGNALS:
    void changed();
    // A one-line message for the member (saved, tested, disconnected, failed).
    void notice(const QString &text);
    // The credentials were accepted: the form lets go of them.
    void credentialsTaken();

private:
    WorkerApi *api() const;
    void refreshCloud(const char *what);

    QPointer<WorkspaceController> m_ws;
    LineConnectPrompts *m_prompts;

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
    int m_statusSeq = 0; // every status read and connect takes the next number
    int m_loadsRunning = 0;
};

} // namespace tovalia
