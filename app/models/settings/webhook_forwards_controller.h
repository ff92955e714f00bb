// What the webhook forwards page decides, without a window: the rows being edited against the
// list the cloud service holds, the delivery records, loading, saving, refreshing and testing.
// The page draws its state after `changed()` and calls its methods.
#pragma once

#include "models/settings/webhook_forwards.h"

#include <QObject>
#include <QPointer>

namespace tovalia {

class Clock;
class WorkerApi;

class WebhookForwardsController : public QObject {
    Q_OBJECT
public:
    // The first cloud service version that forwards webhooks.
    static constexpr char kMinVersion[] = "0.11.0";

    struct Row {
        int key = 0; // its identity on screen
        QString name;
        QString url;
        bool enabled = true;
        bool testing = false;
        std::optional<WebhookForwardStatus> testStatus;
        std::optional<QString> testError;

        WebhookForward value() const { return WebhookForward{name, url, enabled}.trimmed(); }
    };

    // `api` is the shop's one client; `clock` gives a test's time (the system's when null).
    explicit WebhookForwardsController(WorkerApi *api, Clock *clock = nullptr, QObject *parent = nullptr);
    ~WebhookForwardsController() override;

    // Empty versions pass: a version not yet known counts as supported.
    static bool supportedVersion(const QString &workerVersion);

    // Who looks and which service: loads the list once both allow it and nothing is loaded, no load
    // runs and no load failure is held.
    void setAccess(bool canEdit, const QString &workerVersion);
    bool canEdit() const { return m_canEdit; }
    bool supported() const { return supportedVersion(m_version); }
    QString workerVersion() const { return m_version; }

    const QList<Row> &rows() const { return m_rows; }
    const Row *row(int key) const;
    const std::optional<QList<WebhookForward>> &saved() const { return m_saved; }
    const QHash<QString, WebhookForwardStatus> &statusMap() const { return m_status; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool showIssues() const { return m_showIssues; }

    QList<WebhookForward> current() const;
    bool dirty() const;
    WebhookForwardIssues issues() const;
    bool canAdd() const { return m_rows.size() < kMaxWebhookForwards && !m_saving; }
    // Whether the address of a saved row is among the saved targets.
    bool isSavedAddress(const QString &trimmedUrl) const;

    void load();
    void refresh();
    void add();
    void remove(int key);
    void revert();
    void save();
    void test(int key);
    void setName(int key, const QString &name);
    void setUrl(int key, const QString &url);
    void setEnabled(int key, bool enabled);

Q_SIGNALS:
    void changed();
    // A one-line outcome for the snack bar, shown for `ms`.
    void notice(const QString &text, int ms);

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runLoadStatus();
    QCoro::Task<void> runSave(QList<WebhookForward> list);
    QCoro::Task<void> runTest(int key, quint64 generation, QString url);
    void apply(const QList<WebhookForward> &list);
    Row *findRow(int key);
    qint64 nowSecs() const;

    QPointer<WorkerApi> m_api;
    Clock *m_clock;
    bool m_canEdit = false;
    QString m_version;
    QList<Row> m_rows;
    int m_nextKey = 1;
    quint64 m_generation = 0; // each applied list replaces the rows; tests of older rows leave no trace
    std::optional<QList<WebhookForward>> m_saved;
    QHash<QString, WebhookForwardStatus> m_status;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    bool m_saving = false;
    std::optional<QString> m_saveError;
    bool m_showIssues = false;
};

} // namespace tovalia
