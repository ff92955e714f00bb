// Staff members: LINE contacts the shop registers as staff in its cloud service, each with three
// notification switches and an optional linked booking resource.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

struct StaffMember {
    qint64 id = 0;
    QString lineUserId;
    QString lineName;
    QString name;
    QString pictureUrl;
    QString note;
    bool active = true;
    bool notifyBooking = true;
    bool notifyAllBookings = false;
    bool notifyHandoff = false;
    std::optional<qint64> resourceId;
    QString resourceName;
    std::optional<qint64> createdAt; // epoch seconds, as read
    std::optional<qint64> updatedAt;

    // Tolerant: every key has its default when missing or unreadable.
    static StaffMember fromJson(const Json &obj);
    // All fourteen keys in order; absent numbers as null.
    Json toJson() const;
    // The trimmed name, else the trimmed LINE name, else "員工".
    QString label() const;

    friend bool operator==(const StaffMember &a, const StaffMember &b) { return a.toJson() == b.toJson(); }
};

// Active members first, then by id ascending; sorts in place and returns the list.
QList<StaffMember> &sortStaff(QList<StaffMember> &members);

} // namespace tovalia
