// What the add-closure dialog decides, without a window: the user's choices (one day or a run of
// days, the whole day or some hours, the whole shop or one resource, a note), the derived day
// count and its 62-day bound, the texts of the date button and the summary, the request the
// choices make, the count of bookings already in the chosen time, and the notices after saving.
//
// Dates are Taipei dates held as UTC-flagged date-times at 00:00 (booking_models).
#pragma once

#include "models/booking/booking_models.h"
#include "models/booking/booking_store.h"
#include "models/booking/schedule_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

struct ClosureChoice {
    static constexpr int kMaxDays = 62;
    static constexpr int kMaxNote = 60;

    bool multiDay = false;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to; // used only when multiDay
    bool wholeDay = true;
    TimeRange range{780, 1080};
    std::optional<qint64> resourceId; // none: the whole shop
    QString note;

    // Choosing "連續多天" while a first day is set and no last day makes the last day the first.
    void setMultiDay(bool multi);

    // `to` when multi-day, else `from`.
    std::optional<QDateTime> endDay() const;
    // Calendar days from `from` to the end day, both counted; 0 while either is missing.
    int days() const;
    bool tooLong() const { return days() > kMaxDays; }
    // A first day, a last day when multi-day, and at most 62 days.
    bool ready() const;
    // "選擇日期 *" / "選擇日期範圍 *" before a first day; "2026/10/09（五） – 10/11（日）（3 天）" for a
    // run; else the first day as "2026/10/10（六）".
    QString dateText() const;
    // "全店・3 天・整天 不開放預約", "小美・10/10（六）・14:00–17:00 不開放預約"; `resourceName` is the
    // chosen resource's name (unused for the whole shop).
    QString summary(const QString &resourceName) const;
    // The members of the request: no times for the whole day, the note trimmed.
    NewClosures request() const;
};

// The bookings in the chosen time: not cancelled, rejected or expired; of the chosen resource when
// one is chosen; and, unless the whole day is chosen, overlapping the hours on their own day (a
// booking of no length counts at its start).
int countExistingBookings(const QList<Booking> &bookings, const ClosureChoice &choice);

// "這段時間此資源已有 2 筆預約。新增店休不會自動取消它們，請到日曆逐筆改期或取消。"
QString existingBookingsWarning(int count, bool resourceChosen);
// The text of the alert after saving when bookings lie in the closed time.
QString affectedBookingsText(qint64 affected);
// The bookings to report after saving: the reply's count, else the count found before saving.
qint64 affectedAfterSave(const ClosureAddResult &result, std::optional<int> existing);

// "Only the latest wins" for checks that may overlap: each start gets a new generation; an
// answer is applied only while its generation is still the latest.
class LatestCheck {
public:
    int start() { return ++m_generation; }
    bool isLatest(int generation) const { return generation == m_generation; }
    // Makes every running check stale (a choice changed before a new one starts).
    void invalidate() { ++m_generation; }

private:
    int m_generation = 0;
};

} // namespace tovalia
