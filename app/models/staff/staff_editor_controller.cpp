/*
 * Runs the saves behind the edit and create forms and turns exceptions into text, so the forms
 * deal only with signals. A controller sets m_saving and clears m_error before its request, then
 * emits `changed` with an error or a final signal with the result. After a success m_saving stays
 * set, so one controller completes one save and ignores later calls. After a failure it is cleared
 * and the form can try again.
 */
#include "models/staff/staff_editor_controller.h"

#include "core/task_util.h"
#include "models/booking/booking_store.h"
#include "models/staff/staff_api.h"

namespace tovalia {

QCoro::Task<StaffSaveOutcome> saveStaffMember(WorkerApi *api, StaffMember before, StaffMember after)
{
    StaffApi staff(api);
    StaffSaveOutcome outcome;
    try {
        auto task = staff.update(before, after);
        StaffMember got = co_await task;
        outcome.saved = got;
    } catch (...) {
        outcome.failure = staffErrorText(std::current_exception());
    }
    co_return outcome;
}

// ---- StaffEditController ----

StaffEditController::StaffEditController(WorkerApi *api, StaffMember member, QObject *parent)
    : QObject(parent), m_api(api), m_member(std::move(member))
{
}

QCoro::Task<void> StaffEditController::save(StaffMember after)
{
    // The form may close during the request and take the controller with it; after the wait no
    // member is touched before this pointer is checked.
    QPointer<StaffEditController> self(this);
    if (m_saving)
        co_return;
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();
    // The difference is taken against the member the controller was built with, also on a retry,
    // since m_member is not updated.
    const StaffSaveOutcome outcome = co_await saveStaffMember(m_api, m_member, after);
    if (!self)
        co_return;
    if (outcome.saved) {
        // Nothing of this object is used after the signal, so the receiver may close the form.
        Q_EMIT saved(*outcome.saved);
        co_return;
    }
    m_saving = false;
    m_error = outcome.failure;
    Q_EMIT changed();
}

// ---- StaffCreateController ----

StaffCreateController::StaffCreateController(WorkerApi *api, BookingStore *store, QString lineUserId, QObject *parent)
    : QObject(parent), m_api(api), m_store(store), m_lineUserId(std::move(lineUserId))
{
}

BookingStore *StaffCreateController::store() const { return m_store.data(); }

void StaffCreateController::requestServices()
{
    // m_requested is not reset, so a failed load is not repeated from here; addStaffResource loads
    // the services itself if they are still missing.
    if (!m_store || m_store->loaded() || m_requested)
        return;
    m_requested = true;
    startDetached(m_store->loadMeta(), "services for a new staff member");
}

QCoro::Task<void> StaffCreateController::submit(QString name, bool notifyBooking, bool notifyAllBookings,
                                                bool notifyHandoff, bool withResource, QList<qint64> serviceIds)
{
    QPointer<StaffCreateController> self(this);
    if (m_saving)
        co_return;
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();
    StaffApi api(m_api);
    std::optional<StaffCreated> made;
    QString failure;
    try {
        auto task = api.create(m_lineUserId, name, notifyBooking, notifyAllBookings, notifyHandoff);
        StaffCreated got = co_await task;
        made = got;
    } catch (...) {
        failure = staffErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!made) {
        m_saving = false;
        m_error = failure;
        Q_EMIT changed();
        co_return;
    }
    // From here the member exists on the server, so whatever the resource step brings, the outcome
    // is `created` and not an error that would invite a second create.
    if (staffResourceStepDue(*made, withResource)) {
        auto step = addStaffResource(QPointer<QObject>(this), m_store, made->member, serviceIds);
        std::optional<StaffCreateResult> result = co_await step;
        if (!self)
            co_return;
        // The owner is alive at this point, so an empty result means the store has gone; the
        // member is then reported without a resource.
        Q_EMIT created(result.value_or(StaffCreateResult{made->member, false, std::nullopt, std::nullopt}));
        co_return;
    }
    Q_EMIT created(StaffCreateResult{made->member, made->existed, std::nullopt, std::nullopt});
}

} // namespace tovalia

#include "moc_staff_editor_controller.cpp"
