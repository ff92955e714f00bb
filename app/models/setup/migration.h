// The move of a shop's cloud service to another Cloudflare account: a full backup of the old
// service saved to Downloads, a switch deployment into the chosen account, the data restored into
// the new service, the LINE credentials and AI keys handed over through a sealed channel between
// the two services, and the old service retired. Each step can be retried on its own, an
// unfinished move is rebuilt from what the account server keeps, and it can be cancelled back to
// the old service. One controller lives process-wide, shared by the setup wizard and the banner.
#pragma once

#include "core/deploy_models.h"
#include "core/json.h"
#include "models/setup/backup_file.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

enum class MigStatus { pending, running, done, failed };

struct MigStep {
    QString key; // "backup", "deploy", "data", "secrets" or "retire"
    QString label;
    MigStatus status = MigStatus::pending;
    QString detail; // progress while running, outcome when done, error when failed
    bool warning = false;
};

// The new service's answer to the secrets import.
struct MigImportResult {
    QStringList imported;
    bool configured = false; // each of the three counts only as JSON true
    bool webhookSet = false;
    bool testOk = false;
    QString detail;

    bool openai() const { return imported.contains(QLatin1String("ai_key_openai")); }
    bool gemini() const { return imported.contains(QLatin1String("ai_key_gemini")); }

    static MigImportResult fromJson(const Json &reply);
};

// The oldest cloud service version that takes part in a move.
inline constexpr char kMigrationMinVersion[] = "0.8.0";
// True when `version` is not empty and at least the version a move needs.
bool workerSupportsMigration(const QString &version);

// Writes `text` as UTF-8 to a new owner-only file in the Downloads folder under `name` (or the
// next free name), flushed to disk; returns its path. Throws std::runtime_error with the reason.
QString saveToDownloads(const QString &name, const QString &text);

// The text a failed step or cancel shows for `e`.
QString migrationErrorText(const std::exception &e);

class MigrationController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBackupTimeout{300000};
    static constexpr std::chrono::milliseconds kRestoreTimeout{180000};
    static constexpr std::chrono::milliseconds kChannelTimeout{30000};
    static constexpr std::chrono::milliseconds kImportTimeout{60000};
    static constexpr std::chrono::milliseconds kRetireTimeout{20000};
    static constexpr std::chrono::milliseconds kCancelTimeout{30000};

    // A new move of `ws`'s service from its current (or switching) account; it becomes the active one.
    static MigrationController *start(WorkspaceController *ws, std::optional<QString> toAccountId = std::nullopt,
                                      const QString &toAccountName = {});
    // The move rebuilt from `ws`'s switching record and last run; it becomes the active one. The
    // caller has checked that the workspace is switching.
    static MigrationController *resume(WorkspaceController *ws);
    // The active controller when it was made for this very workspace controller (still alive) and
    // it runs or the workspace is switching; otherwise none.
    static MigrationController *activeFor(const WorkspaceController *ws);
    // The process-wide slot: the controller made last.
    static MigrationController *active();

    ~MigrationController() override;

    // None once the workspace controller has ended (a workspace switch).
    WorkspaceController *workspaceController() const { return m_ws.data(); }
    const QString &fromAccountName() const { return m_fromAccountName; }
    const QString &fromWorkerUrl() const { return m_fromWorkerUrl; }
    const std::optional<QString> &toAccountId() const { return m_toAccountId; }
    const QString &toAccountName() const { return m_toAccountName; }
    const QList<MigStep> &steps() const { return m_steps; }
    const std::optional<Json> &backup() const { return m_backup; }
    const std::optional<QString> &backupPath() const { return m_backupPath; }
    const SectionCounts &restored() const { return m_restored; }
    const std::optional<MigImportResult> &importResult() const { return m_importResult; }
    // The LINE webhook address of the new service as it reports it once the move has finished
    // and the webhook was pointed at it; none before, or when it could not be read.
    const std::optional<QString> &newWebhookUrl() const { return m_newWebhookUrl; }
    const std::optional<Json> &publicKey() const { return m_publicKey; }
    const std::optional<Json> &bundle() const { return m_bundle; }
    bool running() const { return m_running; }
    bool started() const { return m_started; }
    bool finished() const { return m_finished; }
    bool cancelling() const { return m_cancelling; }
    bool cancelled() const { return m_cancelled; }
    const std::optional<QString> &cancelError() const { return m_cancelError; }
    const std::optional<QString> &runId() const { return m_runId; }
    bool secretsMoved() const { return m_secretsMoved; }
    bool resumedAfterDeploy() const { return m_resumedAfterDeploy; }
    bool retired() const { return m_retired; }

    // Performs the steps that are not done, in order, until all are done or one fails. Does
    // nothing while running, when finished or when cancelled.
    QCoro::Task<void> run();
    // True when the move was cancelled; false when refused or failed (then `cancelError` says why).
    QCoro::Task<bool> cancel();
    void chooseTarget(const CfAccount &account);

    const MigStep *step(const QString &key) const;
    int doneCount() const;
    const MigStep *failedStep() const;
    // The workspace controller's Cloudflare accounts other than the one being left.
    QList<CfAccount> targetChoices() const;

Q_SIGNALS:
    // Every change a view shows: a step starting, its progress, its end, a run's end, a cancel
    // starting and ending, a target chosen.
    void changed();

private:
    explicit MigrationController(WorkspaceController *ws);
    static void makeActive(MigrationController *controller);
    void notify();
    MigStep &stepRef(const QString &key);
    // Ends the run or cancel of a controller that has left the slot meanwhile.
    void releaseIfIdleAndReplaced();
    void dropSecrets();

    // The workspace controller, or the failure of a step whose workspace has gone.
    WorkspaceController *liveWorkspace() const;
    WorkerApi &oldService();
    std::optional<CfAccount> resolveTarget() const;

    QCoro::Task<void> performStep(QString key);
    QCoro::Task<void> backupStep();
    QCoro::Task<void> deployStep();
    QCoro::Task<void> openChannel();
    QCoro::Task<void> dataStep();
    QCoro::Task<Json> importSecrets();
    QCoro::Task<void> secretsStep();
    QCoro::Task<void> retireStep();
    // Asks the new service for its webhook address; a failure leaves it unknown.
    QCoro::Task<void> readNewWebhookUrl();
    void setDetail(const QString &key, const QString &detail);

    QPointer<WorkspaceController> m_ws;
    QString m_fromAccountName;
    QString m_fromWorkerUrl;
    std::optional<QString> m_toAccountId;
    QString m_toAccountName;
    QList<MigStep> m_steps;
    std::optional<Json> m_backup;
    std::optional<QString> m_backupPath;
    SectionCounts m_restored;
    std::optional<MigImportResult> m_importResult;
    std::optional<QString> m_newWebhookUrl;
    std::optional<Json> m_publicKey;
    std::optional<Json> m_bundle;
    bool m_running = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelling = false;
    bool m_cancelled = false;
    std::optional<QString> m_cancelError;
    std::optional<QString> m_runId;
    bool m_secretsMoved = false;
    bool m_resumedAfterDeploy = false;
    bool m_retired = false;
    bool m_replaced = false; // another controller took the slot while this one was busy
    std::unique_ptr<WorkerApi> m_old;
};

} // namespace tovalia
