/*
 * Turns replies of the account server and the cloud service into plain value records, and answers
 * a few questions derived from them, such as whether an upgrade is due or a full account is
 * barred. Parsing goes from the outer record inwards: Workspace pulls in its last run and its
 * unfinished move, CloudStatus its AI, LINE and booking parts. The nested records parsed here come
 * back as none when their value is not an object, while a wrongly typed AI number or heartbeats
 * member throws RecordFormatError, so the caller never receives a half-filled record. No state is
 * kept between calls.
 */
#include "core/workspace_models.h"

#include "core/account_models.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Runs the reader only for its check of the member; the value is dropped because no record stores
// it.
void requireTextOrNull(const Json &obj, const char *key) { (void)readTextMember(obj, key); }

// A member that must be a number when present: its value, none when absent or null.
std::optional<double> numberMember(const Json &obj, const char *key)
{
    const Json &v = member(obj, key);
    if (v.is_null())
        return std::nullopt;
    // Numeric text such as "5" is refused too, and the exception carries the member's key.
    if (!v.is_number())
        throw RecordFormatError(QString::fromLatin1(key));
    return v.get<double>();
}

// Only a JSON true counts; 1 or the text "true" reads as false.
bool isTrue(const Json &v) { return v.is_boolean() && v.get<bool>(); }

std::optional<QString> roleOf(const Json &v)
{
    if (v.is_string())
        return normalizeRole(v);
    return std::nullopt;
}

QString minorOf(const QString &version)
{
    // Keeps the first two dot-separated parts: "1.4.2" gives "1.4", and a lone "1" stays "1".
    return version.split(u'.').mid(0, 2).join(u'.');
}

double clampPercent(double p)
{
    // NaN must be caught first, since std::clamp would hand it back unchanged.
    if (std::isnan(p))
        return 0;
    return std::clamp(p, 0.0, 100.0);
}

} // namespace

// ---- SwitchingInfo ----

std::optional<SwitchingInfo> SwitchingInfo::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const Json &from = member(value, "from_worker_url");
    // Without an origin address there is no move to finish, so the remaining members are not even
    // read.
    if (!from.is_string() || jsonString(from).isEmpty())
        return std::nullopt;
    SwitchingInfo s;
    s.fromWorkerUrl = jsonString(from);
    s.fromAccountName = readTextMember(value, "from_account_name").value_or(QString());
    requireTextOrNull(value, "from_worker_version");
    s.startedAt = readTimestamp(member(value, "started_at"), "started_at");
    return s;
}

// ---- Workspace ----

Workspace Workspace::fromJson(const Json &obj)
{
    Workspace w;
    w.id = readTextMember(obj, "id").value_or(QString());
    w.shopName = readTextMember(obj, "shop_name").value_or(QString());
    w.status = readTextMember(obj, "status").value_or(u"draft"_s);
    w.role = roleOf(member(obj, "role"));
    w.cfAccountName = readTextMember(obj, "cf_account_name");
    const Json &cfId = member(obj, "cf_account_id");
    // Empty text stays none, because cfAccountBlocked treats a present id as decisive and an empty
    // one would match no real account.
    if (cfId.is_string() && !jsonString(cfId).isEmpty())
        w.cfAccountId = jsonString(cfId);
    w.workerUrl = readTextMember(obj, "worker_url");
    w.webhookUrl = readTextMember(obj, "webhook_url");
    w.workerVersion = readTextMember(obj, "worker_version");
    w.latestWorkerVersion = readTextMember(obj, "latest_worker_version").value_or(QString());
    requireTextOrNull(obj, "timezone");
    w.deployedAt = readTimestamp(member(obj, "deployed_at"), "deployed_at");
    const Json &lastRun = member(obj, "last_run");
    if (lastRun.is_object())
        w.lastRun = DeployRun::fromJson(lastRun);
    w.switching = SwitchingInfo::fromJson(member(obj, "switching"));
    return w;
}

bool Workspace::upgradeAvailable() const
{
    // Versions are tested for inequality, not order, so any difference from the latest one counts.
    return deployed() && !latestWorkerVersion.isEmpty() && workerVersion && *workerVersion != latestWorkerVersion;
}

bool Workspace::upgradeRequired() const
{
    // upgradeAvailable comes first because it guarantees workerVersion has a value to dereference.
    // With "1.4.2" installed, "1.4.9" is available but not required, while "1.5.0" is required.
    return upgradeAvailable() && minorOf(*workerVersion) != minorOf(latestWorkerVersion);
}

// ---- TodayBookings ----

std::optional<TodayBookings> TodayBookings::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto count = [&](const char *key) { return readInt(member(value, key)).value_or(0); };
    TodayBookings t;
    t.bookings = count("bookings");
    t.pending = count("pending");
    t.confirmedByCustomer = count("confirmed_by_customer");
    t.checkedIn = count("checked_in");
    t.completed = count("completed");
    t.noShow = count("no_show");
    return t;
}

// ---- LineQuota ----

std::optional<LineQuota> LineQuota::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    LineQuota q;
    const Json &type = member(value, "type");
    q.unlimited = (type.is_string() && jsonString(type) == u"none"_s) || member(value, "limit").is_null();
    q.used = readInt(member(value, "used")).value_or(0);
    if (!q.unlimited) {
        q.limit = readInt(member(value, "limit"));
        q.remaining = readInt(member(value, "remaining"));
        // A missing remainder is derived and held at zero or above: limit 200 with 250 used gives
        // 0, not -50.
        if (!q.remaining)
            q.remaining = std::clamp<qint64>(q.limit.value_or(0) - q.used, 0, qint64(1) << 31);
    }
    return q;
}

double LineQuota::percent() const
{
    // Covers the unlimited quota, which has no limit, and avoids dividing by zero.
    if (!limit || *limit == 0)
        return 0;
    return clampPercent(static_cast<double>(used) / static_cast<double>(*limit) * 100.0);
}

// ---- AiQuota ----

std::optional<AiQuota> AiQuota::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    AiQuota q;
    q.used = numberMember(value, "used").value_or(0);
    q.limit = numberMember(value, "limit").value_or(0);
    const auto remaining = numberMember(value, "remaining");
    q.remaining = remaining ? *remaining : std::max(q.limit - q.used, 0.0);
    const auto percent = numberMember(value, "percent");
    // A percentage sent by the service wins over the computed one; otherwise 30 used of 120 gives
    // 25, and a limit of 0 gives 0.
    if (percent)
        q.percent = clampPercent(*percent);
    else
        q.percent = q.limit > 0 ? clampPercent(q.used / q.limit * 100.0) : 0.0;
    q.model = readTextMember(value, "model").value_or(QString());
    q.degraded = isTrue(member(value, "degraded"));
    const Json &enabled = member(value, "enabled");
    // Enabled unless the reply says false outright, the reverse of the degraded flags, which need
    // an outright true.
    q.enabled = !(enabled.is_boolean() && !enabled.get<bool>());
    const Json &provider = member(value, "provider");
    if (provider.is_string() && !jsonString(provider).isEmpty())
        q.provider = jsonString(provider);
    q.extTokensToday = readInt(member(value, "ext_tokens_today"));
    q.extLimit = readInt(member(value, "ext_limit"));
    q.extDegraded = isTrue(member(value, "ext_degraded"));
    return q;
}

bool AiQuota::external() const
{
    return provider == u"openai"_s || provider == u"gemini"_s;
}

// ---- CloudStatus ----

CloudStatus CloudStatus::fromJson(const Json &obj)
{
    CloudStatus s;
    s.raw = obj.is_object() ? obj : Json::object();
    s.version = readTextMember(obj, "version").value_or(QString());
    const Json &heartbeats = member(obj, "heartbeats");
    if (!heartbeats.is_null() && !heartbeats.is_object())
        throw RecordFormatError(u"heartbeats"_s);
    const Json &inbox = jsonObjectOrEmpty(member(obj, "inbox"));

    s.lineConfigured = isTrue(member(obj, "line_configured"));
    s.conversations = readInt(member(obj, "conversations")).value_or(0);
    // The inbox's own count takes precedence, even when it is 0; the top-level one is read only
    // when the inbox gives none.
    auto unread = readInt(member(inbox, "unread"));
    if (!unread)
        unread = readInt(member(obj, "unread"));
    s.unread = unread.value_or(0);
    s.inboxPending = readInt(member(obj, "inbox_pending")).value_or(0);
    s.cronAt = readTimestamp(member(heartbeats, "cron"), "heartbeats.cron");
    s.ai = AiQuota::fromJson(member(obj, "ai"));
    s.lineQuota = LineQuota::fromJson(member(obj, "line_quota"));
    // Tells a reply that sent a null quota from one without the member, as lineQuota is none in
    // both cases.
    s.hasLineQuota = obj.is_object() && obj.contains("line_quota");
    s.today = TodayBookings::fromJson(member(obj, "today"));
    s.manualOpen = readInt(member(inbox, "manual_open"));
    s.customersTotal = readInt(member(obj, "customers_total"));
    s.aiMissesOpen = readInt(member(obj, "ai_misses_open"));
    s.role = roleOf(member(obj, "role"));
    const Json &displayName = member(member(obj, "line_bot"), "display_name");
    if (displayName.is_string()) {
        const QString name = jsonString(displayName).trimmed();
        if (!name.isEmpty())
            s.botName = name;
    }
    return s;
}

CloudStatus CloudStatus::substitute(QString message)
{
    // Everything else keeps its default, so a zero count here means unknown rather than none.
    CloudStatus s;
    s.ok = false;
    s.message = std::move(message);
    return s;
}

// ---- Cloudflare accounts ----

bool cfAccountBlocked(const CfAccount &account, const std::optional<QString> &knownAccountId,
                      const Workspace *workspace)
{
    // An account with an unknown count is not treated as full; with a maximum of 3, a count of 3
    // is.
    if (!account.oaCount || *account.oaCount < account.oaMax)
        return false;
    // A known id settles the matter alone; names are compared only without one.
    if (knownAccountId)
        return *knownAccountId != account.id;
    if (workspace && workspace->status != u"draft"_s && workspace->cfAccountName
        && !workspace->cfAccountName->isEmpty() && *workspace->cfAccountName == account.name)
        return false;
    return true;
}

} // namespace tovalia
