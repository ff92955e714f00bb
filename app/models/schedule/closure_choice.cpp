/*
 * Turns the chosen days, hours, resource and note of a closure into display texts and a request,
 * and counts the bookings the closure would meet. endDay settles which date ends the closure, and
 * days and request both rely on it, so they agree in single-day and multi-day mode. request copies
 * only the dates that are set and reports nothing missing, so ready is the check to make before
 * it.
 */
#include "models/schedule/closure_choice.h"

#include "models/booking/booking_format.h"
#include "models/booking/taipei_time.h"

#include <QCoreApplication>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingClosures", text); }

} // namespace

void ClosureChoice::setMultiDay(bool multi)
{
    multiDay = multi;
    // Fills in only a missing end. Turning multi-day off keeps `to`, which endDay then ignores, so
    // turning it on again brings the earlier end back.
    if (multi && from && !to)
        to = from;
}

std::optional<QDateTime> ClosureChoice::endDay() const { return multiDay ? to : from; }

int ClosureChoice::days() const
{
    const auto end = endDay();
    if (!from || !end)
        return 0;
    // Both ends count, hence the 1: 3 May to 5 May is 3 days, and a single day is 1. Only the
    // dates matter, not the times of day.
    return int(from->date().daysTo(end->date())) + 1;
}

bool ClosureChoice::ready() const
{
    // The test for `to` cannot be left to days(), which returns 0 for a missing end and would pass
    // the upper limit.
    return from && (!multiDay || to) && days() <= kMaxDays;
}

QString ClosureChoice::dateText() const
{
    if (!from)
        return multiDay ? tr("選擇日期範圍 *") : tr("選擇日期 *");
    // A range that starts and ends on the same date falls through and is shown as a single day.
    if (multiDay && to && to->date() != from->date())
        return fmtYmdW(*from) + u" – "_s + fmtMdW(*to) + u"（"_s + QString::number(days()) + tr(" 天") + u"）"_s;
    return fmtYmdW(*from);
}

QString ClosureChoice::summary(const QString &resourceName) const
{
    const QString scope = resourceId ? resourceName : tr("全店");
    // While the end of a range is still missing, days() is 0 and the text shows the first day
    // alone. With no day chosen, this part is empty.
    const QString when = multiDay && days() > 1 ? QString::number(days()) + tr(" 天") : from ? fmtMdW(*from) : QString();
    const QString time = wholeDay ? tr("整天") : range.label();
    return scope + u"・"_s + when + u"・"_s + time + tr(" 不開放預約");
}

NewClosures ClosureChoice::request() const
{
    NewClosures c;
    if (from)
        c.firstDay = *from;
    if (const auto end = endDay())
        c.lastDay = *end;
    // A whole-day closure sets neither start nor end, so a range chosen earlier does not reach the
    // request.
    if (!wholeDay) {
        c.start = hm(range.start);
        c.end = hm(range.end);
    }
    c.resourceId = resourceId;
    c.note = note.trimmed();
    return c;
}

// Compares status, resource and time of day but not the date, so the list passed in has to be
// limited to the chosen days already.
int countExistingBookings(const QList<Booking> &bookings, const ClosureChoice &choice)
{
    int count = 0;
    for (const Booking &b : bookings) {
        if (b.status == u"cancelled" || b.status == u"rejected" || b.status == u"expired")
            continue;
        if (choice.resourceId && b.resourceId != choice.resourceId)
            continue;
        if (!choice.wholeDay) {
            const int s = minuteOfDay(toTaipei(b.startAt));
            const int e = minuteOfDay(toTaipei(b.endAt));
            // Ranges that only touch do not overlap. For a closure from minute 600 to 720, a
            // booking from 540 to 600 is skipped and one from 700 to 760 counts. The s + 1 gives a
            // booking of no length one minute, so that it can still be met.
            if (!(s < choice.range.end && choice.range.start < std::max(e, s + 1)))
                continue;
        }
        ++count;
    }
    return count;
}

QString existingBookingsWarning(int count, bool resourceChosen)
{
    return tr("這段時間") + (resourceChosen ? tr("此資源") : QString()) + tr("已有 ") + QString::number(count) +
           tr(" 筆預約。新增店休不會自動取消它們，請到日曆逐筆改期或取消。");
}

QString affectedBookingsText(qint64 affected)
{
    return tr("這段時間內已經有 ") + QString::number(affected) +
           tr(" 筆有效預約。新增店休不會自動取消它們，請到「預約日曆」或「預約清單」逐筆聯絡顧客改期或取消。");
}

// The count that came with the saved result takes precedence over the one made beforehand, and 0
// stands when neither is known.
qint64 affectedAfterSave(const ClosureAddResult &result, std::optional<int> existing)
{
    if (result.affectedBookings)
        return *result.affectedBookings;
    return existing.value_or(0);
}

} // namespace tovalia
