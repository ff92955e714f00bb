/*
 * Reads the performance report of a staff member, works out the dates it is asked for and words
 * its figures. A period becomes a StaffDateRange in staffPeriodRange, staffPeriodQuery turns that
 * into the query, and StaffApi::performance sends it and parses the reply through the nested
 * fromJson functions. The label functions work on the same ranges. Everything but the request is a
 * plain computation on its arguments, with "today" passed in by the caller.
 */
#include "models/staff/staff_performance.h"

#include "core/record_readers.h"
#include "core/worker_api.h"
#include "models/booking/booking_format.h"
#include "models/booking/taipei_time.h"
#include "models/staff/staff_api.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <utility>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("StaffPerformance", text); }

// An integer as read, a number truncated, true 1 and false 0, a text holding a whole number;
// `fallback` for anything else.
qint64 readCount(const Json &v, qint64 fallback = 0)
{
    // The fallback covers unreadable values only: false is still 0 where the fallback is 1.
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    return readInt(v).value_or(fallback);
}

Json optionalInt(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }

// The objects of a list, in order; a list may come as its JSON text. Anything else is no list.
QList<Json> readObjects(const Json &v)
{
    // A list sent as text is decoded and read again. The recursion ends there, because text
    // opening with "[" can only decode to a list. For example, the text [{"name":"A"},3] yields
    // one object, and the 3 is skipped.
    if (v.is_string()) {
        const QString text = jsonString(v).trimmed();
        if (!text.startsWith(u'['))
            return {};
        const std::optional<Json> decoded = parseJson(text.toUtf8());
        return decoded ? readObjects(*decoded) : QList<Json>();
    }
    QList<Json> out;
    if (v.is_array())
        for (const Json &item : v)
            if (item.is_object())
                out.append(item);
    return out;
}

template <typename T>
Json arrayOf(const QList<T> &records)
{
    Json out = Json::array();
    for (const T &r : records)
        out.push_back(r.toJson());
    return out;
}

// Puts the year before the month, day and weekday text: 9 March 2025 gives "2025/3/9（日）".
QString yearAndDay(const QDateTime &day) { return QString::number(day.date().year()) + u'/' + fmtMdW(day); }

} // namespace

StaffTotals StaffTotals::fromJson(const Json &obj)
{
    StaffTotals t;
    t.bookings = readCount(member(obj, "bookings"));
    t.served = readCount(member(obj, "served"));
    t.upcoming = readCount(member(obj, "upcoming"));
    t.cancelled = readCount(member(obj, "cancelled"));
    t.noShow = readCount(member(obj, "no_show"));
    t.minutes = readCount(member(obj, "minutes"));
    t.revenue = readCount(member(obj, "revenue"));
    t.expected = readCount(member(obj, "expected"));
    return t;
}

Json StaffTotals::toJson() const
{
    Json o = Json::object();
    o["bookings"] = bookings;
    o["served"] = served;
    o["upcoming"] = upcoming;
    o["cancelled"] = cancelled;
    o["no_show"] = noShow;
    o["minutes"] = minutes;
    o["revenue"] = revenue;
    o["expected"] = expected;
    return o;
}

StaffServiceStat StaffServiceStat::fromJson(const Json &obj)
{
    StaffServiceStat s;
    // Stays none when missing, where a count would become 0, so toJson can write null back.
    s.serviceId = readInt(member(obj, "service_id"));
    s.name = lenientText(member(obj, "name"));
    s.count = readCount(member(obj, "count"));
    s.revenue = readCount(member(obj, "revenue"));
    return s;
}

Json StaffServiceStat::toJson() const
{
    Json o = Json::object();
    o["service_id"] = optionalInt(serviceId);
    o["name"] = tovalia::toJson(name);
    o["count"] = count;
    o["revenue"] = revenue;
    return o;
}

StaffBookingRow StaffBookingRow::fromJson(const Json &obj)
{
    StaffBookingRow r;
    r.id = readCount(member(obj, "id"));
    r.code = lenientText(member(obj, "code"));
    r.date = lenientText(member(obj, "date"));
    r.time = lenientText(member(obj, "time"));
    r.serviceName = lenientText(member(obj, "service_name"));
    r.items = readObjects(member(obj, "items"));
    r.customerName = lenientText(member(obj, "customer_name"));
    r.status = lenientText(member(obj, "status"));
    r.durationMin = readCount(member(obj, "duration_min"));
    r.amount = readCount(member(obj, "amount"));
    r.counted = lenientBool(member(obj, "counted"), false);
    // A booking without a readable quantity counts as one, while a 0 that was sent stays 0.
    r.quantity = readCount(member(obj, "quantity"), 1);
    return r;
}

Json StaffBookingRow::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["code"] = tovalia::toJson(code);
    o["date"] = tovalia::toJson(date);
    o["time"] = tovalia::toJson(time);
    o["service_name"] = tovalia::toJson(serviceName);
    // The parts go back whole, with whatever keys they came with, and as a list even when they
    // arrived as text.
    Json parts = Json::array();
    for (const Json &part : items)
        parts.push_back(part);
    o["items"] = std::move(parts);
    o["customer_name"] = tovalia::toJson(customerName);
    o["status"] = tovalia::toJson(status);
    o["duration_min"] = durationMin;
    o["amount"] = amount;
    o["counted"] = counted;
    o["quantity"] = quantity;
    return o;
}

QStringList StaffBookingRow::extras() const
{
    QStringList names;
    for (const Json &part : items) {
        const QString kind = lenientText(member(part, "kind"));
        const QString name = lenientText(member(part, "name"));
        // Parts of another kind are passed over, so the service itself does not appear among its
        // extras if it is listed as a part.
        if ((kind == u"variant" || kind == u"addon") && !name.isEmpty())
            names.append(name);
    }
    return names;
}

std::optional<QDateTime> StaffBookingRow::day() const
{
    // The anchored pattern makes parseYmd see nothing but three groups of digits: "2025-03-09
    // 10:00" is refused here instead of being read as its date. Being static, it is built once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}"_s));
    const QString text = date.trimmed();
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return parseYmd(text);
}

StaffPerformance StaffPerformance::fromJson(const Json &obj)
{
    StaffPerformance p;
    p.from = lenientText(member(obj, "from"));
    p.to = lenientText(member(obj, "to"));
    p.resourceId = readInt(member(obj, "resource_id"));
    // Without a totals object the figures are read from an empty one and all come out 0.
    p.totals = StaffTotals::fromJson(jsonObjectOrEmpty(member(obj, "totals")));
    for (const Json &s : readObjects(member(obj, "by_service")))
        p.byService.append(StaffServiceStat::fromJson(s));
    for (const Json &r : readObjects(member(obj, "items")))
        p.items.append(StaffBookingRow::fromJson(r));
    p.truncated = lenientBool(member(obj, "truncated"), false);
    return p;
}

Json StaffPerformance::toJson() const
{
    Json o = Json::object();
    o["from"] = tovalia::toJson(from);
    o["to"] = tovalia::toJson(to);
    o["resource_id"] = optionalInt(resourceId);
    o["totals"] = totals.toJson();
    o["by_service"] = arrayOf(byService);
    o["items"] = arrayOf(items);
    o["truncated"] = truncated;
    return o;
}

// There is no default case, so a compiler that checks enum switches can point out a period added
// later without a text.
QString staffPeriodLabel(StaffPeriod period)
{
    switch (period) {
    case StaffPeriod::Today:
        return tr("今天");
    case StaffPeriod::Week:
        return tr("本週");
    case StaffPeriod::Month:
        return tr("本月");
    case StaffPeriod::Custom:
        break;
    }
    return tr("自訂區間");
}

StaffDateRange staffPeriodRange(StaffPeriod period, const QDateTime &today, const std::optional<QDateTime> &customStart,
                                const std::optional<QDateTime> &customEnd)
{
    // The time of day is dropped first, so that a range starts and ends on whole days.
    const QDateTime t = dateOnly(today);
    switch (period) {
    case StaffPeriod::Today:
        return {t, t};
    case StaffPeriod::Week: {
        // For Wednesday 2025-03-05 this is 2025-03-03, and six days on is Sunday 2025-03-09.
        const QDateTime monday = weekStartOf(t);
        return {monday, addDays(monday, 6)};
    }
    case StaffPeriod::Month:
        return {monthStartOf(t), monthEndOf(t)};
    case StaffPeriod::Custom:
        break;
    }
    // The order of the steps matters: the start falls back to today, the end to the start found
    // here, and only then are the two compared.
    QDateTime s = dateOnly(customStart.value_or(t));
    QDateTime e = dateOnly(customEnd.value_or(s));
    // Swapped before the cut, since the limit is measured from the earlier day.
    if (e < s)
        std::swap(s, e);
    // From 2025-01-01 the last day allowed is 2026-01-01, so an end of 2026-03-01 is moved back to
    // that day.
    if (const QDateTime last = addDays(s, kStaffMaxRangeDays); e > last)
        e = last;
    return {s, e};
}

// Uses the same limit as the cut in staffPeriodRange, and the two must stay together. From
// 2025-01-01, an end of 2026-01-01 is still allowed and 2026-01-02 is too long. The start is not
// stripped of its time here, so pass a midnight.
bool staffRangeShortened(const QDateTime &start, const QDateTime &end)
{
    return dateOnly(end) > addDays(start, kStaffMaxRangeDays);
}

// On any day of 2025 this gives 2022-01-01 to 2026-12-31.
StaffDateRange staffPickerBounds(const QDateTime &today)
{
    const int year = dateOnly(today).date().year();
    return {civilDate(year - 3, 1, 1), civilDate(year + 1, 12, 31)};
}

QueryPairs staffPeriodQuery(const StaffDateRange &range)
{
    return {{u"from"_s, ymd(range.start)}, {u"to"_s, ymd(range.end)}};
}

QString staffRangeLabel(const StaffDateRange &range)
{
    const QDateTime &s = range.start;
    const QDateTime &e = range.end;
    // A single day is settled first; otherwise it would pass the same-year test below and be
    // written as a range from itself to itself.
    if (sameDay(s, e))
        return yearAndDay(s);
    if (s.date().year() == e.date().year())
        return yearAndDay(s) + u" – "_s + fmtMdW(e);
    return yearAndDay(s) + u" – "_s + yearAndDay(e);
}

QString fmtStaffMinutes(qint64 minutes)
{
    if (minutes <= 0)
        return tr("0 分");
    // The guard above leaves only positive minutes, so neither part is negative: 125 splits into 2
    // and 5, 120 into 2 and 0, 45 into 0 and 45.
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    if (h == 0)
        return tr("%1 分").arg(m);
    if (m == 0)
        return tr("%1 小時").arg(h);
    return tr("%1 小時 %2 分").arg(h).arg(m);
}

// Until a report arrives the member alone decides. After that, a report without a resource makes
// him unlinked even if his own record still names one.
bool staffLinked(const StaffMember &member, const std::optional<StaffPerformance> &report)
{
    return member.resourceId && (!report || report->resourceId);
}

// The range is taken by value, so the coroutine holds its own copy. A failure of the request is
// not caught here: it surfaces where the caller awaits the task, and StaffPerformanceState::fetch
// catches it there.
QCoro::Task<StaffPerformance> StaffApi::performance(qint64 memberId, StaffDateRange range)
{
    const QString path = u"/v1/staff-members/"_s + QString::number(memberId) + u"/performance"_s;
    const QueryPairs query = staffPeriodQuery(range);
    const Json reply = co_await m_api->get(path, query);
    co_return StaffPerformance::fromJson(reply);
}

} // namespace tovalia
