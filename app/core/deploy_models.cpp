/*
 * Turns the account server's JSON into plain records and answers questions about them.
 * DeployRun::fromJson reads each step through DeployStep::fromJson, so one malformed step fails
 * the whole run. The queries on a run scan its step list afresh on each call and store no totals.
 * CfAccount keeps an optional count beside a bounded limit and builds its translated labels from
 * the two.
 */
#include "core/deploy_models.h"

#include "core/record_readers.h"

#include <QCoreApplication>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

// ---- DeployStep ----

bool DeployStep::isWaitingVerification() const
{
    return key == u"verify"_s && status == u"pending"_s && !detail.isEmpty();
}

DeployStep DeployStep::fromJson(const Json &obj)
{
    if (!obj.is_object())
        throw RecordFormatError(u"steps"_s);
    DeployStep s;
    s.key = readTextMember(obj, "key").value_or(QString());
    s.label = readTextMember(obj, "label").value_or(QString());
    // A step without a status counts as pending, so a "verify" step with only a detail already
    // makes isWaitingVerification true.
    s.status = readTextMember(obj, "status").value_or(u"pending"_s);
    s.detail = readTextMember(obj, "detail").value_or(QString());
    s.helpUrl = readTextMember(obj, "help_url");
    return s;
}

// ---- DeployRun ----

DeployRun DeployRun::fromJson(const Json &obj)
{
    if (!obj.is_object())
        throw RecordFormatError(u"run"_s);
    DeployRun r;
    r.id = readTextMember(obj, "id").value_or(QString());
    r.status = readTextMember(obj, "status").value_or(QString());
    r.error = readTextMember(obj, "error").value_or(QString());
    r.traceId = readTextMember(obj, "trace_id").value_or(QString());
    const Json &steps = member(obj, "steps");
    // Null leaves the run with no steps; any other value that is not an array is rejected.
    if (!steps.is_null()) {
        if (!steps.is_array())
            throw RecordFormatError(u"steps"_s);
        for (const Json &step : steps)
            r.steps.append(DeployStep::fromJson(step));
    }
    r.createdAt = readTimestamp(member(obj, "created_at"), "created_at");
    return r;
}

int DeployRun::doneCount() const
{
    return static_cast<int>(
        std::count_if(steps.begin(), steps.end(), [](const DeployStep &s) { return s.status == u"done"_s; }));
}

std::optional<QString> DeployRun::helpUrl() const
{
    for (const DeployStep &s : steps)
        if (s.status == u"failed"_s && s.helpUrl)
            return s.helpUrl;
    return std::nullopt;
}

bool DeployRun::waitsOnVerification() const
{
    return std::any_of(steps.begin(), steps.end(), [](const DeployStep &s) { return s.isWaitingVerification(); });
}

// ---- CfAccount ----

CfAccount CfAccount::fromJson(const Json &obj)
{
    if (!obj.is_object())
        throw RecordFormatError(u"accounts"_s);
    CfAccount a;
    a.id = lenientText(member(obj, "id"));
    a.name = readTextMember(obj, "name").value_or(QString());
    a.oaCount = readInt(member(obj, "oa_count"));
    // The default comes before the clamp: no number gives 5, 0 becomes 1 and 250 becomes 99.
    a.oaMax = std::clamp<qint64>(readInt(member(obj, "oa_max")).value_or(5), 1, 99);
    return a;
}

std::optional<QString> CfAccount::countLabel() const
{
    // Only a missing count drops the label; a count of 0 still gives one.
    if (!oaCount)
        return std::nullopt;
    return QCoreApplication::translate("CfAccount", "已有 %1 個官方帳號（上限 %2）")
        .arg(QString::number(*oaCount), QString::number(oaMax));
}

QString CfAccount::fullLabel() const
{
    return QCoreApplication::translate("CfAccount", "已滿 %1 個，請改用其他 Cloudflare 帳號").arg(QString::number(oaMax));
}

} // namespace tovalia
