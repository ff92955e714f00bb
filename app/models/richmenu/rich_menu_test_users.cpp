/*
 * Turns a conversations reply into a capped list of distinct LINE users, and keeps one chosen user
 * id in memory until the process ends.
 */
#include "models/richmenu/rich_menu_test_users.h"

#include "core/record_readers.h"
#include "core/worker_api.h"

#include <QCoreApplication>
#include <QSet>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A text member, with null or missing as empty; anything else fails the reply.
QString textOrNull(const Json &entry, const char *key)
{
    const Json &value = member(entry, key);
    if (value.is_null())
        return QString();
    if (!value.is_string())
        throw RecordFormatError(QString::fromLatin1(key));
    return jsonString(value);
}

QString &remembered()
{
    // Built on first use and returned by reference, so the getter and the setter share one string,
    // empty until something is stored.
    static QString id;
    return id;
}

} // namespace

QList<RmRecentUser> recentLineUsersFrom(const Json &reply)
{
    const Json &items = member(reply, "items");
    if (items.is_null())
        return {};
    if (!items.is_array())
        throw RecordFormatError(u"items"_s);
    QList<RmRecentUser> users;
    QSet<QString> seen;
    for (const Json &entry : items) {
        // A non-object entry is skipped, but a wrongly typed id or name throws and the whole list
        // is lost.
        if (!entry.is_object())
            continue;
        const QString id = textOrNull(entry, "line_user_id");
        const QString name = textOrNull(entry, "display_name").trimmed();
        // The first entry of an id wins: ids A, B, A give A, B, with A's name from its first
        // entry.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        users.append({id, name.isEmpty() ? QCoreApplication::translate("RichMenuTestUsers", "（未命名顧客）") : name});
        // Checked after the append, so entries past the limit are never read and cannot fail the
        // reply.
        if (users.size() >= kRmRecentUserLimit)
            break;
    }
    return users;
}

QCoro::Task<QList<RmRecentUser>> loadRecentLineUsers(WorkerApi *api)
{
    QueryPairs query;
    query.append({u"status"_s, u"all"_s});
    const Json reply = co_await api->get(u"/v1/conversations"_s, query);
    co_return recentLineUsersFrom(reply);
}

QString rememberedTestUser() { return remembered(); }

void rememberTestUser(const QString &lineUserId) { remembered() = lineUserId; }

} // namespace tovalia
