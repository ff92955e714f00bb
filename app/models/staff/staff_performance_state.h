// What the performance panel of one staff member shows: the period and its custom days, the last
// report, whether a load runs and how the last one failed. Loads are numbered; only the answer of
// the latest is applied, so a quick change of period never shows an older period's figures.
#pragma once

#include "models/staff/staff_api.h"
#include "models/staff/staff_models.h"
#include "models/staff/staff_performance.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class Clock;

class StaffPerformanceState : public QObject {
    Q_OBJECT
public:
    // Loads nothing yet: the panel calls load() once it stands.
    StaffPerformanceState(WorkerApi *api, StaffMember member, StaffPeriod initial, const Clock *clock,
                          QObject *parent = nullptr);

    const StaffMember &member() const { return m_member; }
    StaffPeriod period() const { return m_period; }
    // The days of the current period from Taipei today.
    StaffDateRange range() const;
    QString rangeLabel() const { return staffRangeLabel(range()); }
    // The last report; a later load never clears it.
    const std::optional<StaffPerformance> &report() const { return m_report; }
    bool loading() const { return m_loading; }
    // The text of the last failed load (none after a load starts or succeeds).
    const std::optional<QString> &error() const { return m_error; }
    bool linked() const { return staffLinked(m_member, m_report); }
    // What the custom picker offers: the first and last selectable day, and the days it starts on.
    StaffDateRange pickerBounds() const;

    // The member as the page has him now; another linked resource loads again.
    void setMember(const StaffMember &member);
    // Another period than the current one loads; the same one does nothing. The custom period is
    // chosen through applyCustomPick.
    void choosePeriod(StaffPeriod period);
    // A confirmed custom pick: the days are kept, the period becomes custom and loads. True when
    // the end had to be cut to 366 days from the start.
    bool applyCustomPick(const QDateTime &start, const QDateTime &end);
    // Asks for the current range again.
    void load();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch(int sequence, qint64 memberId, StaffDateRange range);

    StaffApi m_api;
    StaffMember m_member;
    StaffPeriod m_period;
    const Clock *m_clock;
    std::optional<QDateTime> m_customStart;
    std::optional<QDateTime> m_customEnd;
    std::optional<StaffPerformance> m_report;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_sequence = 0;
};

} // namespace tovalia
