/*
 * Keeps the state behind one member's performance panel and loads the report whenever the period
 * or the linked resource changes. Those changes go through load, which numbers the request and
 * starts fetch detached; fetch stores the outcome and emits changed. The number and a guarded
 * pointer decide whether an answer may still touch the object.
 */
#include "models/staff/staff_performance_state.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "models/booking/taipei_time.h"

#include <QPointer>

namespace tovalia {

StaffPerformanceState::StaffPerformanceState(WorkerApi *api, StaffMember member, StaffPeriod initial, const Clock *clock,
                                             QObject *parent)
    : QObject(parent), m_api(api), m_member(std::move(member)), m_period(initial), m_clock(clock)
{
}

StaffDateRange StaffPerformanceState::range() const
{
    // Worked out from the clock at each call, so "today" moves on after midnight.
    return staffPeriodRange(m_period, taipeiToday(*m_clock), m_customStart, m_customEnd);
}

StaffDateRange StaffPerformanceState::pickerBounds() const { return staffPickerBounds(taipeiToday(*m_clock)); }

void StaffPerformanceState::setMember(const StaffMember &member)
{
    // Compared before m_member is overwritten. load emits changed itself, hence the else.
    const bool relinked = member.resourceId != m_member.resourceId;
    m_member = member;
    if (relinked)
        load();
    else
        Q_EMIT changed();
}

void StaffPerformanceState::choosePeriod(StaffPeriod period)
{
    if (period == m_period || period == StaffPeriod::Custom)
        return;
    m_period = period;
    load();
}

bool StaffPerformanceState::applyCustomPick(const QDateTime &start, const QDateTime &end)
{
    // The days must be stored before load, which reads them through range at once.
    m_customStart = dateOnly(start);
    m_customEnd = dateOnly(end);
    m_period = StaffPeriod::Custom;
    load();
    return staffRangeShortened(*m_customStart, *m_customEnd);
}

void StaffPerformanceState::load()
{
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    startDetached(fetch(sequence, m_member.id, range()), "staff performance");
}

QCoro::Task<void> StaffPerformanceState::fetch(int sequence, qint64 memberId, StaffDateRange range)
{
    // The object may be destroyed while the request runs, and the pointer then turns null.
    QPointer<StaffPerformanceState> self(this);
    std::exception_ptr failure;
    std::optional<StaffPerformance> report;
    try {
        report = co_await m_api.performance(memberId, range);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first because m_sequence belongs to the object. If load 2 started
    // meanwhile, answer 1 is dropped and loading stays true until 2 ends.
    if (!self || sequence != m_sequence)
        co_return;
    m_loading = false;
    // A failure leaves the earlier report in place beside the error.
    if (failure)
        m_error = staffErrorText(failure);
    else
        m_report = std::move(report);
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_staff_performance_state.cpp"
