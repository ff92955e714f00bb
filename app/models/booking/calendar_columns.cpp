/*
 * Builds the day and week columns of the booking calendar and derives the hours, titles, counts
 * and dates shown around them. CalendarSource answers the per-day questions (opening hours, closed
 * labels, timed closures), and weekColumns and dayColumns call it while filling each column. Both
 * take bookings that visibleBookings may already have filtered, yet the count labels skip inactive
 * ones again, so showing cancelled bookings leaves the figures unchanged. Missing schedules stay
 * distinct from closed days until a column is filled. The calendar helpers at the end derive their
 * dates from the mode and anchor, mostly through calendarRange.
 */
#include "models/booking/calendar_columns.h"
#include "models/booking/schedule_models.h"
#include "models/booking/booking_readers.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Stands in for QObject::tr in free functions. The context string is part of the lookup key, so
// changing it detaches existing translations.
QString tr(const char *text) { return QCoreApplication::translate("CalendarColumns", text); }

QString withNote(const QString &label, const QString &note)
{
    return note.isEmpty() ? label : label + tr("・") + note;
}

// One missing bound is enough to make a closure last the whole day. blocksOn relies on this test
// before it dereferences both bounds.
bool wholeDay(const Closure &c) { return !c.start || !c.end; }

// A booking that runs past midnight belongs only to the day it starts on, so it appears in one
// column and is counted once.
QList<Booking> startingOn(const QList<Booking> &bookings, const QDateTime &day)
{
    QList<Booking> out;
    for (const Booking &b : bookings)
        if (sameDay(b.start(), day))
            out.append(b);
    return out;
}

} // namespace

QString wireText(CalendarMode mode) { return mode == CalendarMode::day ? u"day"_s : u"week"_s; }

QList<ScheduleOwnerKey> CalendarSource::owners() const
{
    QList<ScheduleOwnerKey> out;
    for (const Resource &r : resources)
        if (r.id && r.active)
            out.append({ScheduleOwner::resource, *r.id});
    // Services that use resources are left out, so their own schedules never widen the shop's
    // opening hours in unionOn.
    for (const Service &s : services)
        if (s.id && s.active && s.resourceMode == ResourceMode::none)
            out.append({ScheduleOwner::service, *s.id});
    return out;
}

std::optional<std::pair<DayScheduleKind, QList<TimeRange>>> CalendarSource::scheduleOn(ScheduleOwnerKey owner,
                                                                                        const QDateTime &day) const
{
    const auto it = schedules.constFind(owner);
    if (it == schedules.constEnd())
        return std::nullopt;
    return it->resolve(day);
}

std::optional<QList<TimeRange>> CalendarSource::unionOn(const QDateTime &day) const
{
    // Tracked apart from the collected ranges because a cached schedule that is closed adds no
    // ranges, yet must give an empty list rather than none.
    bool known = false;
    QList<TimeRange> collected;
    for (const ScheduleOwnerKey &owner : owners()) {
        const auto resolved = scheduleOn(owner, day);
        if (!resolved)
            continue;
        known = true;
        collected += resolved->second;
    }
    if (!known)
        return std::nullopt;
    return mergeRanges(collected);
}

std::optional<QString> CalendarSource::shopClosed(const QDateTime &day) const
{
    const QString date = ymd(day);
    for (const Closure &c : closures)
        if (c.date == date && wholeDay(c) && !c.resourceId)
            return withNote(tr("店休"), c.note);
    return std::nullopt;
}

std::optional<QString> CalendarSource::closedLabel(const QDateTime &day, std::optional<ScheduleOwnerKey> owner) const
{
    // Checked first so that a shop closure wins over a resource's leave and over any schedule.
    if (auto shop = shopClosed(day))
        return shop;
    // Limited to resource owners because closures refer to resource ids; a service with the same
    // number must not pick up that resource's leave.
    if (owner && owner->first == ScheduleOwner::resource) {
        const QString date = ymd(day);
        for (const Closure &c : closures)
            if (c.date == date && wholeDay(c) && c.resourceId == owner->second)
                return withNote(tr("休假"), c.note);
    }
    // An owner's answer ends here. If its schedule is not cached the result is none, without
    // falling back to the hours of the whole shop.
    if (owner) {
        const auto resolved = scheduleOn(*owner, day);
        // Both labels need an empty day; the kind only picks the wording. A day with ranges is
        // never labelled closed here.
        if (resolved && resolved->second.isEmpty())
            return resolved->first == DayScheduleKind::closed ? tr("特別休息") : tr("未開放");
        return std::nullopt;
    }
    const auto open = unionOn(day);
    if (open && open->isEmpty())
        return tr("未開放");
    return std::nullopt;
}

QList<CalendarBlock> CalendarSource::blocksOn(const QDateTime &day, std::optional<qint64> resourceId) const
{
    QList<CalendarBlock> out;
    const QString date = ymd(day);
    for (const Closure &c : closures) {
        if (c.date != date || wholeDay(c))
            continue;
        // With no resource given, a closure that has one compares unequal to the empty optional
        // and is skipped, leaving only the shop's closures.
        if (c.resourceId && c.resourceId != resourceId)
            continue;
        const auto start = parseHm(*c.start);
        const auto end = parseHm(*c.end);
        // A closure whose times do not parse is dropped instead of being drawn at a wrong place.
        if (!start || !end)
            continue;
        out.append({*start, *end, withNote(c.resourceId ? tr("休假") : tr("店休"), c.note)});
    }
    return out;
}

QList<Booking> visibleBookings(const QList<Booking> &bookings, bool showCancelled)
{
    if (showCancelled)
        return bookings;
    QList<Booking> out;
    for (const Booking &b : bookings)
        if (!b.isInactive())
            out.append(b);
    return out;
}

std::pair<int, int> calendarTimeRange(const CalendarSource &source, const QList<QDateTime> &days,
                                      const QList<Booking> &visible)
{
    std::optional<int> low;
    std::optional<int> high;
    for (const QDateTime &day : days) {
        const auto open = source.unionOn(day);
        if (!open)
            continue;
        for (const TimeRange &r : *open) {
            low = low ? std::min(*low, r.start) : r.start;
            high = high ? std::max(*high, r.end) : r.end;
        }
    }
    // Defaults of 9:00 to 21:00 in minutes of the day, kept when no schedule is known or the known
    // ones hold no opening hours.
    int start = 540;
    int end = 1260;
    if (low && high && *low < *high) {
        start = *low;
        end = *high;
    }
    // Bookings can only widen the range, so one outside the opening hours still fits in the grid.
    for (const Booking &b : visible) {
        const QDateTime s = b.start();
        const QDateTime e = b.end();
        start = std::min(start, minuteOfDay(s));
        // An end on a later date counts as midnight. A booking from 23:00 to 00:30 gives 1440; its
        // plain minute of day, 30, would lose to the existing end.
        end = std::max(end, e.date() > s.date() ? 1440 : minuteOfDay(e));
    }
    // Start rounds down and end rounds up to whole hours: 570 becomes 540, 1230 becomes 1260, and
    // an exact 1200 stays 1200.
    int startMinute = start / 60 * 60;
    int endMinute = std::min(1440, (end + 59) / 60 * 60);
    // A short range grows at its end, so 600 to 720 becomes 600 to 840.
    if (endMinute - startMinute < 240)
        endMinute = std::min(1440, startMinute + 240);
    return {startMinute, endMinute};
}

QString dayCountLabel(const QList<Booking> &bookings)
{
    qint64 n = 0;
    qint64 people = 0;
    for (const Booking &b : bookings) {
        if (b.isInactive())
            continue;
        ++n;
        people = bookingjson::saturatingAdd(people, b.quantity);
    }
    if (n == 0)
        return tr("沒有預約");
    // People are named only when they outnumber the bookings; two bookings for one person each
    // read just "2 筆".
    if (people > n)
        return QString::number(n) + tr(" 筆・") + QString::number(people) + tr(" 位");
    return QString::number(n) + tr(" 筆");
}

std::optional<QString> weekCountLabel(const QList<Booking> &bookings)
{
    const auto n = std::count_if(bookings.cbegin(), bookings.cend(), [](const Booking &b) { return !b.isInactive(); });
    if (n == 0)
        return std::nullopt;
    return QString::number(n) + tr(" 筆");
}

QList<CalendarColumn> weekColumns(const CalendarSource &source, const QDateTime &monday, const QList<Booking> &visible,
                                  const std::function<void(CalendarColumn &, const QDateTime &)> &decorate)
{
    QList<CalendarColumn> out;
    for (int i = 0; i < 7; ++i) {
        const QDateTime day = addDays(monday, i);
        CalendarColumn c;
        c.date = day;
        c.bookings = startingOn(visible, day);
        c.title = weekdayLabel(day);
        c.dayNumber = QString::number(day.date().day());
        c.countLabel = weekCountLabel(c.bookings);
        c.closedLabel = source.closedLabel(day);
        // Unknown hours and a closed day both end up as an empty list here; closedLabel is what
        // tells a closed day apart.
        c.openRanges = source.unionOn(day).value_or(QList<TimeRange>{});
        c.blocks = source.blocksOn(day);
        // Runs after the other fields are set, so the callback can read or replace them.
        if (decorate)
            decorate(c, day);
        out.append(std::move(c));
    }
    return out;
}

QList<CalendarColumn> dayColumns(const CalendarSource &source, const QDateTime &day, const QList<Booking> &visible,
                                 std::optional<ResourceType> typeFilter,
                                 const std::function<QColor(const Resource &)> &colorOf)
{
    const QList<Booking> dayBookings = startingOn(visible, day);
    QList<CalendarColumn> out;
    // Ids of the resources that got a column. Bookings on other resources are later gathered from
    // what is missing here.
    QSet<qint64> shown;

    for (const Resource &r : source.resources) {
        if (!r.id || (typeFilter && r.type != *typeFilter))
            continue;
        QList<Booking> mine;
        for (const Booking &b : dayBookings)
            if (b.resourceId == r.id)
                mine.append(b);
        // A disabled resource keeps its column while it still has bookings that day, so those stay
        // visible under their own resource.
        if (!r.active && mine.isEmpty())
            continue;
        shown.insert(*r.id);
        const ScheduleOwnerKey owner{ScheduleOwner::resource, *r.id};
        CalendarColumn c;
        c.date = day;
        c.title = r.active ? r.name : r.name + tr("（停用）");
        c.countLabel = dayCountLabel(mine);
        if (colorOf)
            c.color = colorOf(r);
        c.closedLabel = source.closedLabel(day, owner);
        if (const auto resolved = source.scheduleOn(owner, day))
            c.openRanges = resolved->second;
        c.blocks = source.blocksOn(day, *r.id);
        QString tip = labelOf(r.type) + tr("・") + r.name;
        // A resource that takes one booking at a time gets no capacity gauge.
        if (r.capacity >= 2) {
            tip += tr("・可同時接 ") + QString::number(r.capacity) + tr(" 組");
            const qint64 peak = peakConcurrentQuantity(mine);
            c.capacity = CalendarCapacity{peak, r.capacity};
            c.capacityTooltip = tr("同一時間最多佔用 ") + QString::number(peak) + tr(" 組，可同時接 ")
                + QString::number(r.capacity) + tr(" 組");
        }
        c.tooltip = tip;
        // Moved only now because the count label and the peak above still read the list.
        c.bookings = std::move(mine);
        out.append(std::move(c));
    }

    // Under a type filter, bookings of services and of other resources are left out rather than
    // collected in extra columns.
    if (!typeFilter) {
        // Bookings made straight on a service, one column per service in order of appearance.
        QList<qint64> order;
        // The map sorts by service id, so the separate list keeps the order of first appearance:
        // bookings on services 7, 3, 7 give columns 7, then 3.
        QMap<qint64, QList<Booking>> groups;
        QList<Booking> others;
        for (const Booking &b : dayBookings) {
            if (b.resourceId) {
                if (!shown.contains(*b.resourceId))
                    others.append(b);
                continue;
            }
            if (!groups.contains(b.serviceId))
                order.append(b.serviceId);
            groups[b.serviceId].append(b);
        }
        for (qint64 serviceId : std::as_const(order)) {
            // Each group holds at least one booking, since its key is created together with the
            // first append; the first() calls below depend on that.
            const QList<Booking> &group = groups[serviceId];
            const auto known = std::find_if(source.services.cbegin(), source.services.cend(),
                                            [serviceId](const Service &s) { return s.id == serviceId; });
            CalendarColumn c;
            c.date = day;
            // The title falls back from the service's present name to the name carried by the
            // booking, then to the bare id.
            if (known != source.services.cend())
                c.title = known->name;
            else if (!group.first().serviceName.isEmpty())
                c.title = group.first().serviceName;
            else
                c.title = tr("服務 #") + QString::number(serviceId);
            c.countLabel = dayCountLabel(group);
            const ScheduleOwnerKey owner{ScheduleOwner::service, serviceId};
            c.closedLabel = source.closedLabel(day, owner);
            if (const auto resolved = source.scheduleOn(owner, day))
                c.openRanges = resolved->second;
            c.blocks = source.blocksOn(day);
            c.tooltip = tr("直接預約的服務（不分資源）");
            // The limit comes from the service record, so an unlisted service shows no gauge.
            // Unlike resources, a capacity of 1 does show one.
            if (known != source.services.cend()) {
                const qint64 peak = peakConcurrentQuantity(group);
                c.capacity = CalendarCapacity{peak, known->capacity};
                c.capacityTooltip = tr("同一時段最多已預約 ") + QString::number(peak) + tr(" 位，名額 ")
                    + QString::number(known->capacity) + tr(" 位");
            }
            c.bookings = group;
            out.append(std::move(c));
        }
        if (!others.isEmpty()) {
            CalendarColumn c;
            c.date = day;
            c.title = tr("其他資源");
            c.countLabel = dayCountLabel(others);
            // This column mixes several resources, so only a shop closure can apply to all of it;
            // opening hours and blocks stay empty.
            c.closedLabel = source.shopClosed(day);
            c.tooltip = tr("資源已刪除或不在目前的篩選中");
            c.bookings = std::move(others);
            out.append(std::move(c));
        }
    }

    // Guarantees at least one column, so the day view can still show closures and opening hours
    // when nothing else produced one.
    if (out.isEmpty()) {
        CalendarColumn c;
        c.date = day;
        c.title = typeFilter ? tr("沒有") + labelOf(*typeFilter) : tr("全店");
        c.countLabel = dayCountLabel(dayBookings);
        if (!typeFilter)
            c.bookings = dayBookings;
        c.closedLabel = source.closedLabel(day);
        c.openRanges = source.unionOn(day).value_or(QList<TimeRange>{});
        c.blocks = source.blocksOn(day);
        out.append(std::move(c));
    }
    return out;
}

QString CalendarTodayCounts::summary() const
{
    const QString gap = u"  ·  "_s;
    return tr("今日 ") + QString::number(today) + tr(" 筆") + gap + tr("待服務 ") + QString::number(left) + gap
        + tr("待確認 ") + QString::number(waiting);
}

CalendarTodayCounts calendarTodayCounts(const QList<Booking> &todayBookings, const QList<Booking> &pending,
                                        const QDateTime &taipeiNow)
{
    CalendarTodayCounts c;
    for (const Booking &b : todayBookings) {
        if (b.isInactive())
            continue;
        ++c.today;
        // A booking in progress still counts as left, while one ending exactly now does not.
        // Checked-in bookings count towards today but not here.
        if (b.status == u"confirmed"_s && b.end() > taipeiNow)
            ++c.left;
        if (b.status == u"checked_in"_s)
            ++c.checkedIn;
    }
    // Taken as given, with no check of status or date; the caller decides what is pending.
    c.waiting = int(pending.size());
    return c;
}

std::pair<QDateTime, QDateTime> calendarRange(CalendarMode mode, const QDateTime &anchor)
{
    // The time of day is stripped so that callers can compare the bounds with other dateOnly
    // values, both ends included.
    if (mode == CalendarMode::day)
        return {dateOnly(anchor), dateOnly(anchor)};
    const QDateTime monday = weekStartOf(anchor);
    return {monday, addDays(monday, 6)};
}

QString calendarTitle(CalendarMode mode, const QDateTime &anchor)
{
    const auto [from, to] = calendarRange(mode, anchor);
    const QDate f = from.date();
    const QDate t = to.date();
    const auto n = [](int v) { return QString::number(v); };
    if (mode == CalendarMode::day)
        return n(f.year()) + tr("年") + n(f.month()) + tr("月") + n(f.day()) + tr("日 ") + weekdayLabel(from);
    if (f.year() != t.year())
        return n(f.year()) + u'/' + n(f.month()) + u'/' + n(f.day()) + u" – "_s + n(t.year()) + u'/' + n(t.month())
            + u'/' + n(t.day());
    const QString head = n(f.year()) + tr("年") + n(f.month()) + tr("月") + n(f.day()) + tr("日 – ");
    if (f.month() == t.month())
        return head + n(t.day()) + tr("日");
    return head + n(t.month()) + tr("月") + n(t.day()) + tr("日");
}

bool calendarShowsToday(CalendarMode mode, const QDateTime &anchor, const QDateTime &today)
{
    if (mode == CalendarMode::day)
        return sameDay(anchor, today);
    // Comparing the two Mondays also works for weeks that span a month or year boundary.
    return sameDay(weekStartOf(anchor), weekStartOf(today));
}

QDateTime calendarPushDay(CalendarMode mode, const QDateTime &anchor, const QDateTime &today)
{
    const auto [from, to] = calendarRange(mode, anchor);
    QDateTime day = from;
    // With today on Wednesday 12 March and an anchor on that Friday, this picks the 12th. A later
    // week keeps its Monday, and the last line lifts a past week's Monday to today.
    if (mode == CalendarMode::week && dateOnly(today) >= from && dateOnly(today) <= to)
        day = dateOnly(today);
    return day < dateOnly(today) ? dateOnly(today) : day;
}

std::optional<QDateTime> calendarCreateDate(CalendarMode mode, const QDateTime &anchor, const QDateTime &today)
{
    if (mode == CalendarMode::day && dateOnly(anchor) >= dateOnly(today))
        return dateOnly(anchor);
    // Week view names no single day, so it yields none just like a past day.
    return std::nullopt;
}

QString calendarScrollKey(CalendarMode mode, const QDateTime &anchor)
{
    // Every anchor within one week gives the same key: 5 March 2025 in week mode yields
    // "week-2025-03-03".
    return wireText(mode) + u'-' + ymd(calendarRange(mode, anchor).first);
}

} // namespace tovalia
