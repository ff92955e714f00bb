// Records read from the account server's replies, and the two shared readers.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// "owner", "manager", "frontdesk" or "staff". A missing role reads as "owner"; any other text is
// kept (trimmed, lower case) as an unknown role, which the permission table grants nothing.
QString normalizeRole(const Json &value);
// The digits of a typed or pasted code, every other character dropped.
QString codeDigits(const QString &text);
// A list, or a comma-separated text, of integers; unreadable elements are dropped.
QList<qint64> parseIntList(const Json &value);
// Text rule of the account records: trimmed text, a number's decimal text, else none; empty is none.
std::optional<QString> optionalText(const Json &value);

struct AccountStatus {
    QString email;
    QString name;
    QString shopName;
    QString deviceName;
    QString accountUrl; // the member's page on the vendor website, as sent
    QString latestVersion;
    QString minVersion;
    QString downloadMac;
    QDateTime checkedAt;

    static AccountStatus fromJson(const Json &reply, const QDateTime &receivedAt);
};

struct WorkspaceRef {
    QString id;
    QString shopName;
    QString role;
    QString ownerName;
    QString status;
    std::optional<int> slot;
    std::optional<QString> cfAccountId;
    std::optional<QString> cfAccountName;
    std::optional<QString> workerVersion;
    std::optional<bool> deployed;

    bool isOwner() const { return role == QLatin1String("owner"); }
    static WorkspaceRef fromJson(const Json &obj);
    friend bool operator==(const WorkspaceRef &a, const WorkspaceRef &b);
};
size_t qHash(const WorkspaceRef &w, size_t seed = 0);

struct LineAccounts {
    int used = 1;
    int max = 20;
    bool known = false;

    static LineAccounts fromJson(const Json &value);
    friend bool operator==(const LineAccounts &, const LineAccounts &) = default;
};

struct TwoFactorPending {
    QString challenge;
    QString email;
    QDateTime resendAt;

    TwoFactorPending copyWith(const QDateTime &newResendAt) const
    {
        return TwoFactorPending{challenge, email, newResendAt};
    }
};

struct WorkspaceCreateResult {
    std::optional<QString> id;
    std::optional<QString> error;
};

} // namespace tovalia
