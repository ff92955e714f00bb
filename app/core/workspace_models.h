// The workspace as the account server reports it, and the cloud service's own status
// (GET "/v1/status"), with their nested records and the two tolerant readers they share.
#pragma once

#include "core/deploy_models.h"
#include "core/json.h"
#include "core/record_readers.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tovalia {

// An unfinished move of the cloud service to another Cloudflare account.
struct SwitchingInfo {
    QString fromWorkerUrl;
    QString fromAccountName;
    std::optional<QDateTime> startedAt;

    // None unless `value` is an object whose "from_worker_url" is non-empty text.
    static std::optional<SwitchingInfo> fromJson(const Json &value);
};

struct Workspace {
    QString id;
    QString shopName;
    QString status = QStringLiteral("draft");
    std::optional<QString> role;
    std::optional<QString> cfAccountName;
    std::optional<QString> cfAccountId; // non-empty when present
    std::optional<QString> workerUrl;
    std::optional<QString> webhookUrl;
    std::optional<QString> workerVersion;
    QString latestWorkerVersion;
    std::optional<QDateTime> deployedAt;
    std::optional<DeployRun> lastRun;
    std::optional<SwitchingInfo> switching;

    bool deployed() const { return status == QLatin1String("deployed"); }
    bool upgradeAvailable() const;
    bool upgradeRequired() const;

    static Workspace fromJson(const Json &obj);
};

struct TodayBookings {
    qint64 bookings = 0;
    qint64 pending = 0;
    qint64 confirmedByCustomer = 0;
    qint64 checkedIn = 0;
    qint64 completed = 0;
    qint64 noShow = 0;

    static std::optional<TodayBookings> fromJson(const Json &value);
};

// The LINE messaging quota.
struct LineQuota {
    std::optional<qint64> limit;     // none when unlimited
    qint64 used = 0;
    std::optional<qint64> remaining; // none when unlimited
    bool unlimited = false;          // "type" "none", or no "limit"

    double percent() const;

    static std::optional<LineQuota> fromJson(const Json &value);
};

// The AI usage of today and its limit. Numbers are as sent (integer or real).
struct AiQuota {
    double used = 0;
    double limit = 0;
    double remaining = 0;
    double percent = 0; // 0 .. 100
    QString model;
    bool degraded = false;
    bool enabled = true;
    QString provider = QStringLiteral("workers_ai");
    std::optional<qint64> extTokensToday;
    std::optional<qint64> extLimit;
    bool extDegraded = false;

    bool external() const;

    static std::optional<AiQuota> fromJson(const Json &value);
};

struct CloudStatus {
    bool ok = true; // false only for a substitute status
    QString version;
    bool lineConfigured = false;
    qint64 conversations = 0;
    qint64 unread = 0;
    qint64 inboxPending = 0;
    std::optional<QDateTime> cronAt;
    std::optional<QString> message; // the failure text of a substitute status
    std::optional<AiQuota> ai;
    std::optional<LineQuota> lineQuota;
    bool hasLineQuota = false;
    std::optional<TodayBookings> today;
    std::optional<qint64> manualOpen;
    std::optional<qint64> customersTotal;
    std::optional<qint64> aiMissesOpen;
    std::optional<QString> role;
    std::optional<QString> botName;
    Json raw = Json::object(); // the whole reply, for readers of further members

    static CloudStatus fromJson(const Json &obj);
    // The status kept when the cloud service could not be read: not ok, with the failure text.
    static CloudStatus substitute(QString message);
};

// True when the account is full and is not the one that already holds this workspace's service.
// `knownAccountId` is the workspace's Cloudflare account id when known (the workspace record's,
// else its entry in the account's list); `workspace` is the loaded record, if any.
bool cfAccountBlocked(const CfAccount &account, const std::optional<QString> &knownAccountId,
                      const Workspace *workspace);

} // namespace tovalia
