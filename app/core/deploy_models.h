// The account server's deployment replies: a run of named steps, and the Cloudflare accounts an
// authorisation grants. Immutable records built by their readers, which throw RecordFormatError
// (core/record_readers.h) when a member has the wrong type.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

struct DeployStep {
    QString key;                    // the console looks for "verify"
    QString label;                  // title as shown
    QString status = QStringLiteral("pending"); // "pending", "running", "done", "failed", …
    QString detail;                 // progress or failure text
    std::optional<QString> helpUrl; // where the owner can fix a failed step

    // Waits on something outside the console: "verify", pending, with a detail.
    bool isWaitingVerification() const;

    static DeployStep fromJson(const Json &obj);
};

struct DeployRun {
    QString id;
    QString status; // "running", "succeeded", "failed", …
    QString error;
    QString traceId;
    QList<DeployStep> steps;
    std::optional<QDateTime> createdAt;

    bool failed() const { return status == QLatin1String("failed"); }
    bool succeeded() const { return status == QLatin1String("succeeded"); }
    bool running() const { return status == QLatin1String("running"); }
    int doneCount() const;
    // The help address of the first failed step that has one.
    std::optional<QString> helpUrl() const;
    // A step waits on a verification outside the console (the run is then polled more slowly).
    bool waitsOnVerification() const;

    static DeployRun fromJson(const Json &obj);
};

struct CfAccount {
    QString id;   // text form of "id"; empty when absent
    QString name;
    std::optional<qint64> oaCount; // Official Accounts already deployed in it
    qint64 oaMax = 5;              // 1 .. 99

    // "已有 3 個官方帳號（上限 5）"; none without a count.
    std::optional<QString> countLabel() const;
    // "已滿 5 個，請改用其他 Cloudflare 帳號"
    QString fullLabel() const;

    static CfAccount fromJson(const Json &obj);
};

} // namespace tovalia
