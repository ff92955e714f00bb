/*
 * Holds the editor's decisions as functions of their arguments, with no state kept between calls.
 * `fromSegment` spreads a stored segment over the audience controls and `segment()` gathers them
 * again. The checks return a translated problem, or none when the step may go ahead. The current
 * time and month are passed in, so the results can be repeated for a chosen moment.
 */
#include "models/broadcast/broadcast_editor_rules.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

// These functions belong to no QObject class, so the translation context is named here; changing
// it would detach the existing translations.
QString tr(const char *text) { return QCoreApplication::translate("BroadcastEditor", text); }

} // namespace

BroadcastAudience BroadcastAudience::fresh(int currentMonth)
{
    BroadcastAudience a;
    a.month = currentMonth;
    return a;
}

BroadcastAudience BroadcastAudience::fromSegment(const CustomerSegment &segment, int currentMonth)
{
    BroadcastAudience a = fresh(currentMonth);
    a.tagsAny = segment.tagsAny;
    a.tagsAll = segment.tagsAll;
    a.excludeTags = segment.excludeTags;
    // The controls hold one visit rule, so the order of these tests decides: a segment with both
    // 30 days "within" and 90 days "before" becomes "within 30". Without a day rule, `visitDays`
    // keeps its default of 60, ready for when the user picks one.
    if (segment.neverVisited) {
        a.visit = AudienceVisit::never;
    } else if (segment.lastVisitWithinDays) {
        a.visit = AudienceVisit::within;
        a.visitDays = *segment.lastVisitWithinDays;
    } else if (segment.lastVisitBeforeDays) {
        a.visit = AudienceVisit::before;
        a.visitDays = *segment.lastVisitBeforeDays;
    }
    a.minVisits = segment.minVisits;
    if (segment.birthdayMonth) {
        // The special value is not a month for the picker, so `month` keeps `currentMonth` and the
        // rule alone records the choice.
        if (*segment.birthdayMonth == CustomerSegment::kCurrentMonth) {
            a.birthday = AudienceBirthday::current;
        } else {
            a.birthday = AudienceBirthday::month;
            a.month = *segment.birthdayMonth;
        }
    }
    for (qint64 id : segment.serviceIds)
        a.serviceIds.insert(id);
    a.bookedWithin = segment.bookedWithinDays;
    a.customerIds = segment.customerIds;
    a.includeBlocked = segment.includeBlocked;
    return a;
}

CustomerSegment BroadcastAudience::segment() const
{
    CustomerSegment s;
    s.tagsAny = tagsAny;
    s.tagsAll = tagsAll;
    s.excludeTags = excludeTags;
    // Values of controls that are not in force are left out: with the visit rule "any", the 60 in
    // `visitDays` does not reach the segment.
    if (visit == AudienceVisit::within)
        s.lastVisitWithinDays = visitDays;
    if (visit == AudienceVisit::before)
        s.lastVisitBeforeDays = visitDays;
    s.neverVisited = visit == AudienceVisit::never;
    if (birthday == AudienceBirthday::current)
        s.birthdayMonth = CustomerSegment::kCurrentMonth;
    else if (birthday == AudienceBirthday::month)
        s.birthdayMonth = month;
    // A QSet has no fixed order. Sorting gives the same list for the same choice, {9, 4} becoming
    // 4, 9, so that segments compare equal regardless of how the set is iterated.
    QList<qint64> ids(serviceIds.begin(), serviceIds.end());
    std::sort(ids.begin(), ids.end());
    s.serviceIds = ids;
    s.bookedWithinDays = bookedWithin;
    s.minVisits = minVisits;
    s.customerIds = customerIds;
    s.includeBlocked = includeBlocked;
    s.blockedOnly = false;
    return s;
}

std::optional<QString> broadcastDraftsProblem(const QList<BroadcastMessage> &messages)
{
    if (messages.isEmpty())
        return tr("至少需要一則訊息");
    for (int i = 0; i < messages.size(); ++i) {
        // Checking stops at the first failure. The index is zero-based, so the second message is
        // reported as 2.
        if (auto problem = messages[i].validate())
            return tr("第 ") + QString::number(i + 1) + tr(" 則：") + *problem;
    }
    return std::nullopt;
}

std::optional<QString> broadcastShownProblem(const BroadcastMessage &m)
{
    bool touched = false;
    if (m.isOpenSlots())
        touched = true;
    else if (m.isCard())
        touched = !m.title.isEmpty() || !m.text.isEmpty() || !m.imageUrl.isEmpty() || !m.buttonLabel.isEmpty() ||
                  !m.buttonUrl.isEmpty();
    else
        touched = !m.text.isEmpty();
    // An untouched message is spared here only for display; `broadcastDraftsProblem` still
    // validates it before a send.
    if (!touched)
        return std::nullopt;
    return m.validate();
}

std::optional<QString> broadcastScheduleProblem(bool scheduled, const std::optional<QDateTime> &at, const QDateTime &now)
{
    if (!scheduled)
        return std::nullopt;
    if (!at)
        return tr("請選擇排程時間");
    // With now at 14:00:00, a time of 14:00:59 is refused and 14:01:00 is accepted.
    if (*at < now.addSecs(60))
        return tr("排程時間需要晚於現在");
    return std::nullopt;
}

ScheduleDates scheduleDates(const QDateTime &localNow, const std::optional<QDateTime> &chosen, qint64 reachSecs)
{
    // The hour ahead may cross midnight: at 23:30 with nothing chosen, the pickers start on
    // tomorrow at 00:30.
    const QDateTime candidate = chosen ? chosen->toLocalTime() : localNow.addSecs(3600);
    ScheduleDates d;
    d.first = localNow.date();
    // A past candidate moves the starting day to today, which keeps it from lying before `first`;
    // its time of day is kept.
    d.initial = candidate < localNow ? localNow.date() : candidate.date();
    d.last = localNow.addSecs(reachSecs).date();
    // Seconds are cut off, so 14:05:37 starts the picker at 14:05.
    d.initialTime = QTime(candidate.time().hour(), candidate.time().minute());
    return d;
}

QString broadcastScheduleText(const QDateTime &at)
{
    // "ddd" is the short weekday ("週四" in zh_TW).
    return QLocale(u"zh_TW"_s).toString(at.toLocalTime(), u"yyyy/M/d（ddd）HH:mm"_s);
}

QString broadcastShortScheduleText(const QDateTime &at)
{
    return QLocale(u"zh_TW"_s).toString(at.toLocalTime(), u"M/d（ddd）HH:mm"_s);
}

QString broadcastSentText(bool scheduled, const BroadcastEstimate &estimate)
{
    QString rest;
    // The remaining quota is optional in the estimate; when it is absent that part of the sentence
    // disappears, whereas a known 0 is shown.
    if (estimate.quotaRemaining)
        rest = tr("，剩餘額度 ") + QString::number(*estimate.quotaRemaining) + tr(" 則");
    const QString lead = scheduled ? tr("已排程，預計傳給 ") : tr("開始傳送給 ");
    return lead + QString::number(estimate.recipients) + tr(" 人（約 ") + QString::number(estimate.messagesNeeded) +
           tr(" 則") + rest + tr("）");
}

} // namespace tovalia
