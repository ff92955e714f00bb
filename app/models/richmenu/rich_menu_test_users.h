// The LINE users a rich-menu test can go to: the recent customers of the inbox, and the id the
// member last sent a test to.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

namespace tovalia {

class WorkerApi;

struct RmRecentUser {
    QString lineUserId;
    QString name;

    friend bool operator==(const RmRecentUser &, const RmRecentUser &) = default;
};

// At most this many recent customers are offered.
inline constexpr int kRmRecentUserLimit = 30;

// The customers of a conversation list reply, in its order: each LINE user once, under the name of
// its first conversation ("（未命名顧客）" for a blank one), entries without an id skipped, at most
// kRmRecentUserLimit. A "line_user_id" or "display_name" that is neither text nor null, or "items"
// that is no list, fails the whole reply with RecordFormatError.
QList<RmRecentUser> recentLineUsersFrom(const Json &reply);

// GET "/v1/conversations" with "status" "all", read as above.
QCoro::Task<QList<RmRecentUser>> loadRecentLineUsers(WorkerApi *api);

// The id the last accepted test-user question answered, for the next one (empty before).
QString rememberedTestUser();
void rememberTestUser(const QString &lineUserId);

} // namespace tovalia
