// Staff members: LINE contacts the shop registers as staff in its cloud service, each with three
// notification switches and an optional linked booking resource; the bodies that create and change
// them, the lists of who gets which notification, and the texts and checks of the staff forms.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <exception>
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
    // toJson as JSON text: what equality and the hash compare.
    QByteArray jsonText() const;
    // The trimmed name, else the trimmed LINE name, else "員工".
    QString label() const;

    // What a copy may change; a member left out (or none) keeps the current value, so a copy
    // never clears the linked resource. The LINE identity, id and times are always kept.
    struct Changes {
        std::optional<QString> name = std::nullopt;
        std::optional<QString> note = std::nullopt;
        std::optional<bool> active = std::nullopt;
        std::optional<bool> notifyBooking = std::nullopt;
        std::optional<bool> notifyAllBookings = std::nullopt;
        std::optional<bool> notifyHandoff = std::nullopt;
        std::optional<qint64> resourceId = std::nullopt;
        std::optional<QString> resourceName = std::nullopt;
    };
    StaffMember copyWith(const Changes &changes) const;

    // The body of a new member: "line_user_id" as given, "name" trimmed, "note" trimmed when it
    // is not blank, then the three switches.
    static Json createBody(const QString &lineUserId, const QString &name, const QString &note, bool notifyBooking,
                           bool notifyAllBookings, bool notifyHandoff);
    // What changed from `before` to this member, in the order name, note, active and the three
    // switches; an empty object when nothing did. The LINE id and the resource are never sent.
    Json updateBody(const StaffMember &before) const;

    friend bool operator==(const StaffMember &a, const StaffMember &b) { return a.jsonText() == b.jsonText(); }
};

size_t qHash(const StaffMember &member, size_t seed = 0);

// Active members first, then by id ascending; sorts in place and returns the list.
QList<StaffMember> &sortStaff(QList<StaffMember> &members);

// Who receives which notification, each list in the order of the members given.
struct StaffRecipients {
    explicit StaffRecipients(const QList<StaffMember> &members);

    QList<StaffMember> handoff;     // active, notify_handoff
    QList<StaffMember> allBookings; // active, notify_all_bookings
    QList<StaffMember> booking;     // active, notify_booking, linked to a resource

    // The members of the two booking lists together, each counted once.
    int bookingRecipientCount() const;
};

// The form check of a staff name (none counts as empty): "請輸入員工姓名" when blank, "最多 40 個字"
// beyond 40 code points once trimmed; none when it is fine.
std::optional<QString> validateStaffName(const std::optional<QString> &value);
inline constexpr int kStaffNameMaxCodePoints = 40;
// An id of up to 12 code points unchanged; a longer one as its first 5, "…" and its last 4.
QString shortLineUserId(const QString &lineUserId);

// The text shown for a failed staff request: "forbidden" always as the permission text, a
// server's own message when it has one, else the fixed text of the error code.
QString staffErrorText(const std::exception &failure);
QString staffErrorText(std::exception_ptr failure);

} // namespace tovalia
