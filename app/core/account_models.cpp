/*
 * Turns JSON from the account server into plain value records. Small readers do the tolerant work
 * on single values, and the fromJson functions combine them field by field, so a lenient field
 * that is missing or oddly typed becomes a default or stays unset and the rest of the record is
 * still read. Workspace records can also be compared and hashed, which ties those two functions to
 * one set of fields. Nothing here keeps state between calls.
 */
#include "core/account_models.h"

#include "core/record_readers.h"

#include <QHashFunctions>
#include <QStringList>
#include <algorithm>

namespace tovalia {
namespace {

// A number by its integer part, a text by its integer value after trimming; else none.
std::optional<long long> lenientInt(const Json &v)
{
    // The bounds are plus and minus 2^53, the span in which a double holds each integer exactly.
    if (v.is_number())
        return jsonIntegerPart(v, -(1LL << 53), (1LL << 53));
    if (v.is_string()) {
        bool ok = false;
        const long long n = jsonString(v).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

QString normalizeRole(const Json &value)
{
    if (value.is_null())
        return QStringLiteral("owner");
    // Only null earns the owner default; a number, boolean, array or object becomes "unknown"
    // instead of gaining owner rights.
    if (!value.is_string())
        return QStringLiteral("unknown");
    const QString role = jsonString(value).trimmed().toLower();
    return role; // a known role, or an unknown one that grants nothing
}

QString codeDigits(const QString &text)
{
    QString out;
    // The comparison is with ASCII digits alone, so "123 456" gives "123456", while a full-width
    // digit is dropped.
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

QList<qint64> parseIntList(const Json &value)
{
    QList<qint64> out;
    if (value.is_array()) {
        for (const Json &e : value) {
            if (e.is_number()) {
                if (auto n = jsonIntegerPart(e))
                    out.append(*n);
                continue;
            }
            bool ok = false;
            const qint64 n = lenientText(e).toLongLong(&ok);
            if (ok)
                out.append(n);
        }
        return out;
    }
    if (value.is_string()) {
        const QString text = jsonString(value);
        if (text.trimmed().isEmpty())
            return out;
        // A bad piece costs just itself: "3, x,,7" gives 3 and 7, in that order. Duplicates stay.
        for (const QString &piece : text.split(QLatin1Char(','))) {
            bool ok = false;
            const qint64 n = piece.trimmed().toLongLong(&ok);
            if (ok)
                out.append(n);
        }
    }
    return out;
}

std::optional<QString> optionalText(const Json &value)
{
    QString text;
    if (value.is_string())
        text = jsonString(value).trimmed();
    else if (value.is_number())
        text = QString::fromStdString(value.dump());
    // Blank text and a missing value end up the same, so a caller that gets a text can rely on it
    // not being empty.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

AccountStatus AccountStatus::fromJson(const Json &reply, const QDateTime &receivedAt)
{
    const Json &user = jsonObjectOrEmpty(member(reply, "user"));
    const Json &device = jsonObjectOrEmpty(member(reply, "device"));
    const Json &app = jsonObjectOrEmpty(member(reply, "app"));
    AccountStatus s;
    s.email = jsonString(member(user, "email"));
    s.name = jsonString(member(user, "name"));
    s.shopName = jsonString(member(user, "shop_name"));
    s.deviceName = jsonString(member(device, "device_name"));
    s.accountUrl = jsonString(member(reply, "account_url"));
    s.latestVersion = jsonString(member(app, "latest_version"));
    s.minVersion = jsonString(member(app, "min_version"));
    s.downloadMac = jsonString(member(app, "download_mac"));
    // The time comes from the caller because the same parser serves a reply just received and one
    // read back from the store, which keeps its original check time.
    s.checkedAt = receivedAt;
    return s;
}

WorkspaceRef WorkspaceRef::fromJson(const Json &obj)
{
    WorkspaceRef w;
    const Json &id = member(obj, "id");
    w.id = lenientText(id.is_null() ? member(obj, "workspace_id") : id);
    w.shopName = jsonString(member(obj, "shop_name"));
    const Json &isOwner = member(obj, "is_owner");
    // A true is_owner outranks the role text, so a record with is_owner true and role "staff" is
    // an owner.
    w.role = (isOwner.is_boolean() && isOwner.get<bool>()) ? QStringLiteral("owner")
                                                           : normalizeRole(member(obj, "role"));
    w.ownerName = jsonString(member(obj, "owner_name"));
    w.status = jsonString(member(obj, "status"));

    const Json &slot = member(obj, "slot");
    if (slot.is_number()) {
        if (slot.get<double>() > 0)
            if (auto n = jsonIntegerPart(slot, 0, 1'000'000))
                w.slot = static_cast<int>(*n);
    } else if (slot.is_string()) {
        // Zero, negative or unreadable text leaves slot unset; ownedWorkspaces then sorts it as
        // 99.
        bool ok = false;
        const int n = jsonString(slot).trimmed().toInt(&ok);
        if (ok && n >= 1)
            w.slot = n;
    }

    w.cfAccountId = optionalText(member(obj, "cf_account_id"));
    w.cfAccountName = optionalText(member(obj, "cf_account_name"));
    w.workerVersion = optionalText(member(obj, "worker_version"));

    // Three states matter: a missing or textual value stays unset, which is not the same as false.
    const Json &deployed = member(obj, "deployed");
    if (deployed.is_boolean())
        w.deployed = deployed.get<bool>();
    else if (deployed.is_number())
        w.deployed = deployed.get<double>() != 0.0;
    return w;
}

// ownerName takes no part, so records that differ in it alone are equal. qHash must not mix in a
// field that is left out here, or equal records could hash differently and be missed in a QSet or
// QHash.
bool operator==(const WorkspaceRef &a, const WorkspaceRef &b)
{
    return a.id == b.id && a.role == b.role && a.shopName == b.shopName && a.status == b.status
        && a.slot == b.slot && a.cfAccountId == b.cfAccountId && a.cfAccountName == b.cfAccountName
        && a.workerVersion == b.workerVersion && a.deployed == b.deployed;
}

size_t qHash(const WorkspaceRef &w, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, w.id);
    seed = combine(seed, w.role);
    seed = combine(seed, w.shopName);
    seed = combine(seed, w.status);
    seed = combine(seed, w.slot.value_or(-1));
    seed = combine(seed, w.cfAccountId.value_or(QString()));
    seed = combine(seed, w.cfAccountName.value_or(QString()));
    seed = combine(seed, w.workerVersion.value_or(QString()));
    seed = combine(seed, w.deployed.has_value() ? (*w.deployed ? 1 : 0) : -1);
    return seed;
}

LineAccounts LineAccounts::fromJson(const Json &value)
{
    LineAccounts l;
    if (!value.is_object())
        return l;
    l.known = true;
    // Clamping comes before the cast to int: a used of "120" becomes 99 and -3 becomes 0. An
    // unreadable count keeps its default.
    if (auto used = lenientInt(member(value, "used")))
        l.used = static_cast<int>(std::clamp<long long>(*used, 0, 99));
    if (auto max = lenientInt(member(value, "max")))
        l.max = static_cast<int>(std::clamp<long long>(*max, 1, 99));
    return l;
}

} // namespace tovalia
