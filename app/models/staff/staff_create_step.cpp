/*
 * Prepares and carries out the booking-resource part of creating a staff member.
 * staffResourceStepDue decides whether it runs; addStaffResource then saves the draft from
 * staffResourceFor and, service by service, the copy from serviceWithResource. The small helpers
 * change nothing they are given, and the writes go through the store in that one coroutine. The
 * resource has to be saved first because the services refer to it by its id.
 */
#include "models/staff/staff_create_step.h"

#include "models/booking/booking_store.h"
#include "models/catalogue/resource_draft.h"

#include <QCoreApplication>

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("StaffCreate", text); }

} // namespace

QString defaultStaffName(const QString &lineName)
{
    const QString trimmed = lineName.trimmed();
    // Counts code points, not UTF-16 units: 39 letters and one emoji make 41 units but 40 points,
    // so that name stays whole.
    const QList<uint> points = trimmed.toUcs4();
    if (points.size() <= kStaffNameMaxCodePoints)
        return trimmed;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), kStaffNameMaxCodePoints);
}

QList<Service> bookableStaffServices(const QList<Service> &services)
{
    QList<Service> out;
    for (const Service &s : services)
        if (s.id && s.resourceMode != ResourceMode::none)
            out.append(s);
    return out;
}

Resource staffResourceFor(const StaffMember &member, const QList<Resource> &resources)
{
    Resource r;
    r.name = member.label();
    r.type = ResourceType::staff;
    r.capacity = 1;
    r.color = suggestResourceColor(resources);
    r.active = true;
    r.sort = 0;
    r.staffMemberId = member.id;
    r.staffName = member.name;
    r.staffFields = true;
    return r;
}

std::optional<Service> serviceWithResource(const Service &service, qint64 resourceId)
{
    // None also tells the caller that there is nothing to save, which spares a request and a
    // duplicate id.
    if (service.resourceIds.contains(resourceId))
        return std::nullopt;
    Service s = service;
    s.resourceIds.append(resourceId);
    return s;
}

bool staffResourceStepDue(const StaffCreated &created, bool withResource)
{
    // A member who already was staff is passed over even when he has no resource.
    return withResource && !created.existed && !created.member.resourceId;
}

QCoro::Task<std::optional<StaffCreateResult>> addStaffResource(QPointer<QObject> owner, QPointer<BookingStore> store,
                                                               StaffMember member, QList<qint64> serviceIds)
{
    StaffCreateResult result{member, false, std::nullopt, std::nullopt};
    std::exception_ptr failure;
    std::optional<Resource> saved;
    try {
        // Loading comes first because the draft's colour depends on the existing resources and the
        // services are looked up in the store below.
        if (store && !store->loaded())
            co_await store->loadMeta();
        // The owner or the store can be destroyed while the coroutine is suspended, so both are
        // checked after a wait before they are used again.
        if (!owner || !store)
            co_return std::nullopt;
        const Resource draft = staffResourceFor(member, store->resources());
        saved = co_await store->saveResource(draft);
        if (!owner || !store)
            co_return std::nullopt;
        // Without its id the services cannot name it; the resource itself stands.
        for (const qint64 id : saved->id ? serviceIds : QList<qint64>()) {
            // Read from the store at its turn, so the save builds on the service as the store now
            // holds it; an id no longer there is skipped.
            const std::optional<Service> current = store->serviceById(id);
            if (!current)
                continue;
            const std::optional<Service> joined = serviceWithResource(*current, *saved->id);
            if (!joined)
                continue;
            const Service next = *joined;
            // A failure ends the loop: with ids 3, 5, 8 and an error on 5, service 3 stays joined
            // and 8 is not tried.
            co_await store->saveService(next);
            if (!owner || !store)
                co_return std::nullopt;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the owner counts here: a failure caught while the store was going away is still
    // reported.
    if (!owner)
        co_return std::nullopt;
    if (failure) {
        result.resourceError = staffErrorText(failure);
        co_return result;
    }
    // The link is written into the local copy from the saved resource, without fetching the member
    // again.
    result.member = member.copyWith({.resourceId = saved->id, .resourceName = saved->name});
    result.resource = saved;
    co_return result;
}

QStringList staffDeleteParagraphs(const StaffMember &member)
{
    const QString label = member.label();
    QStringList paragraphs{tr("刪除後「%1」不會再收到任何 LINE 通知，也不能在 LINE 查詢預約與業績。").arg(label)};
    if (member.resourceId)
        paragraphs.append(tr("連結的預約人員「%1」會保留（名稱與過去的預約都不變），但會解除連結；之後這位人員的預約通知改用人員自己設定的 LINE userId。")
                              .arg(member.resourceName));
    paragraphs.append(tr("他的對話與顧客資料不受影響，之後也可以在收件匣重新「設為員工」。"));
    return paragraphs;
}

} // namespace tovalia
