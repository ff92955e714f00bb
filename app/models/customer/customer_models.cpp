/*
 * Reads customers, their bookings and tags from JSON in which a value may come as a number, a text
 * or JSON inside a text. The customer_readers functions absorb these differences and give 0, none
 * or an empty container for what they cannot read; the fromJson methods build the records on top
 * of them, though a `bookings` value of the wrong type throws instead. The finished records supply
 * display texts and split the bookings around a `now` given by the caller, so the results do not
 * depend on when the clock is read.
 */
#include "models/customer/customer_models.h"

#include "core/record_readers.h"
#include "models/customer/customer_readers.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace customer_readers {

namespace {

constexpr qint64 kMaxEpochSecs = 8'640'000'000'000;
constexpr double kIntLimit = 9007199254740992.0; // 2^53

// A finite decimal truncated toward zero, none beyond ±2^53.
std::optional<qint64> truncated(double d)
{
    // NaN needs the explicit test, since comparing it with the limit is false. The bound also
    // keeps the cast defined, as converting a double outside the range of qint64 is undefined. 2.9
    // gives 2 and -2.9 gives -2.
    if (!std::isfinite(d) || std::fabs(d) >= kIntLimit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

// `decimals` decides whether "3.7" reads as 3 or as none: customerInt allows it, readTime does
// not.
std::optional<qint64> textInt(const QString &text, bool decimals)
{
    const QString s = text.trimmed();
    bool ok = false;
    const qint64 whole = s.toLongLong(&ok);
    if (ok)
        return jsonIntegerPart(Json(whole)); // the bound a JSON number gets, so both forms read alike
    if (!decimals || s.isEmpty())
        return std::nullopt;
    // A whole number too long for toLongLong also arrives here, and truncated() then refuses it
    // for its size.
    const double d = s.toDouble(&ok);
    return ok ? truncated(d) : std::nullopt;
}

} // namespace

Json jsonish(const Json &v)
{
    if (!v.is_string())
        return v;
    const QString trimmed = jsonString(v).trimmed();
    if (!trimmed.startsWith(u'[') && !trimmed.startsWith(u'{'))
        return v;
    auto parsed = parseJson(trimmed.toUtf8());
    // Text that only looks like a container, such as "[VIP", comes back unchanged, so callers
    // still have to test the type of the result.
    return parsed ? *parsed : v;
}

qint64 customerInt(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    // Must come before the is_number test, which is true for integers too and would send them
    // through a double.
    if (v.is_number_integer())
        return jsonIntegerPart(v).value_or(0);
    if (v.is_number())
        return truncated(v.get<double>()).value_or(0);
    if (v.is_string())
        return textInt(jsonString(v), true).value_or(0);
    // Null, lists and objects read as 0, like a text that spells no number, so a caller cannot
    // tell a real 0 from an unreadable value.
    return 0;
}

std::optional<qint64> customerOptInt(const Json &v)
{
    // Only null and the empty text are none; another unreadable value such as "abc" goes on to
    // customerInt and gives 0.
    if (v.is_null() || (v.is_string() && jsonString(v).isEmpty()))
        return std::nullopt;
    return customerInt(v);
}

std::optional<QDateTime> readTime(const Json &v)
{
    // The JSON number 1700000000.5 is cut to whole seconds, while the same digits as a text give
    // no time, because textInt is told to refuse decimals.
    std::optional<qint64> secs;
    if (v.is_number_integer())
        secs = jsonIntegerPart(v);
    else if (v.is_number())
        secs = truncated(v.get<double>());
    else if (v.is_string())
        secs = textInt(jsonString(v), false);
    // Zero and negative seconds count as no time, so a 0 in the reply does not show up as a date
    // in 1970.
    if (!secs || *secs <= 0 || *secs > kMaxEpochSecs)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*secs);
}

Json readMap(const Json &v)
{
    const Json j = jsonish(v);
    return j.is_object() ? j : Json::object();
}

QList<qint64> intList(const Json &v)
{
    const Json j = jsonish(v);
    QList<qint64> out;
    // Dropping entries below 1 also drops those customerInt could not read, since they come out as
    // 0: [3, "4", 0, "x"] gives 3 and 4.
    if (j.is_array())
        for (const Json &item : j)
            if (const qint64 n = customerInt(item); n >= 1)
                out.append(n);
    return out;
}

} // namespace customer_readers

using namespace customer_readers;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("CustomerModels", text); }

// Any other status, the empty one included, is not live, so such a booking lands in past() even
// when its start lies ahead.
bool isLive(const QString &status)
{
    return status == u"held"_s || status == u"pending"_s || status == u"confirmed"_s || status == u"checked_in"_s;
}

} // namespace

std::optional<NextBooking> NextBooking::fromJson(const Json &value)
{
    const Json map = readMap(value);
    // An empty map means no booking. One with content but no readable time still gives a booking,
    // with startAt unset, so users of startAt must test it.
    if (map.empty())
        return std::nullopt;
    return NextBooking{readTime(member(map, "start_at")), lenientText(member(map, "service_name"))};
}

Customer Customer::fromJson(const Json &obj)
{
    Customer c;
    c.id = customerInt(member(obj, "id"));
    c.lineUserId = lenientText(member(obj, "line_user_id"));
    c.name = lenientText(member(obj, "name"));
    c.displayName = lenientText(member(obj, "display_name"));
    c.pictureUrl = lenientText(member(obj, "picture_url"));
    c.phone = lenientText(member(obj, "phone"));
    c.email = lenientText(member(obj, "email"));
    c.birthday = lenientText(member(obj, "birthday"));
    c.note = lenientText(member(obj, "note"));
    c.tags = lenientTextList(member(obj, "tags"));
    c.fields = readMap(member(obj, "fields"));
    c.source = lenientText(member(obj, "source"));
    c.blocked = lenientBool(member(obj, "blocked"));
    // Counts are never below zero, whatever a reply says.
    c.visitCount = std::max<qint64>(0, customerInt(member(obj, "visit_count")));
    c.noShowCount = std::max<qint64>(0, customerInt(member(obj, "no_show_count")));
    c.cancelCount = std::max<qint64>(0, customerInt(member(obj, "cancel_count")));
    // Not held at zero like the counts: a negative total passes through.
    c.totalSpent = customerInt(member(obj, "total_spent"));
    c.firstVisitAt = readTime(member(obj, "first_visit_at"));
    c.lastVisitAt = readTime(member(obj, "last_visit_at"));
    c.nextBooking = NextBooking::fromJson(member(obj, "next_booking"));
    c.followed = lenientBool(member(obj, "followed"));
    c.createdAt = readTime(member(obj, "created_at"));
    c.updatedAt = readTime(member(obj, "updated_at"));
    return c;
}

QString Customer::label() const
{
    // The first text that is not blank wins, in this order: a name of two spaces, no display name
    // and the phone "0912" give "0912".
    for (const QString *s : {&name, &displayName, &phone})
        if (!s->trimmed().isEmpty())
            return s->trimmed();
    return tr("未命名顧客");
}

QString Customer::sourceLabel() const
{
    if (source == u"line"_s)
        return tr("LINE");
    if (source == u"booking"_s)
        return tr("預約");
    if (source == u"admin"_s || source == u"app"_s)
        return tr("後台建立");
    if (source == u"import"_s)
        return tr("匯入");
    if (source.isEmpty())
        return tr("—");
    // An unknown source is shown as it came.
    return source;
}

Customer Customer::copyWith(const Changes &changes) const
{
    // An unset change keeps the present value, so clearing the note takes an empty text, not none.
    Customer c = *this;
    if (changes.phone)
        c.phone = *changes.phone;
    if (changes.note)
        c.note = *changes.note;
    if (changes.tags)
        c.tags = *changes.tags;
    if (changes.blocked)
        c.blocked = *changes.blocked;
    return c;
}

CustomerDetail CustomerDetail::fromJson(const Json &obj)
{
    CustomerDetail d;
    d.customer = Customer::fromJson(readMap(member(obj, "customer")));
    const Json &bookings = member(obj, "bookings");
    // A null `bookings` reads as an empty list. Anything else that is no list throws, even a list
    // written as JSON text, so a malformed reply is not taken for a customer without bookings.
    if (!bookings.is_null() && !bookings.is_array())
        throw RecordFormatError(u"bookings"_s);
    if (bookings.is_array())
        for (const Json &b : bookings)
            d.bookings.append(UpcomingBooking::fromJson(readMap(b)));
    d.conversationId = customerOptInt(member(obj, "conversation_id"));
    return d;
}

namespace {

bool isUpcoming(const UpcomingBooking &b, const QDateTime &now)
{
    // Strictly later: a booking that starts exactly at `now` is already past. The test for a start
    // also guarantees the dereferences in the sort of upcoming().
    return b.startAt && *b.startAt > now && isLive(b.status);
}

} // namespace

QList<UpcomingBooking> CustomerDetail::upcoming(const QDateTime &now) const
{
    QList<UpcomingBooking> out;
    for (const UpcomingBooking &b : bookings)
        if (isUpcoming(b, now))
            out.append(b);
    // Soonest first; bookings with the same start keep the order of the reply.
    std::stable_sort(out.begin(), out.end(),
                     [](const UpcomingBooking &a, const UpcomingBooking &b) { return *a.startAt < *b.startAt; });
    return out;
}

QList<UpcomingBooking> CustomerDetail::past(const QDateTime &now) const
{
    // Each booking by its own start and status: ids may repeat, and bookings without one all read 0.
    QList<UpcomingBooking> out;
    // Negating the same test puts each booking in exactly one of the two lists, as long as both
    // are asked with the same `now`.
    for (const UpcomingBooking &b : bookings)
        if (!isUpcoming(b, now))
            out.append(b);
    std::stable_sort(out.begin(), out.end(), [](const UpcomingBooking &a, const UpcomingBooking &b) {
        // Bookings without a start go after the dated ones, which run from latest to earliest. Two
        // without a start compare as equal, as the sort's strict ordering requires.
        if (!a.startAt || !b.startAt)
            return a.startAt.has_value() && !b.startAt.has_value();
        return *a.startAt > *b.startAt;
    });
    return out;
}

CustomerDetail CustomerDetail::withCustomer(const Customer &customer) const
{
    CustomerDetail d = *this;
    d.customer = customer;
    return d;
}

QString daysAgo(const std::optional<QDateTime> &at, const QDateTime &now)
{
    if (!at)
        return tr("—");
    // Counts full 24-hour spans, not calendar days: 23 hours ago is still "今天" even if that was
    // yesterday, and 25 hours gives 1. Division truncates toward zero, so a time less than a day
    // ahead also reads as today.
    const qint64 days = at->msecsTo(now) / (24LL * 3600 * 1000);
    if (days < 0 || days >= 365)
        return fmtShortDate(at);
    if (days == 0)
        return tr("今天");
    return QString::number(days) + tr(" 天前");
}

QString fmtShortDate(const std::optional<QDateTime> &at)
{
    if (!at)
        return tr("—");
    const QDate d = at->toLocalTime().date();
    // Only the year is padded: 5 March 2025 gives "2025/3/5".
    return u"%1/%2/%3"_s.arg(d.year(), 4, 10, QLatin1Char('0')).arg(d.month()).arg(d.day());
}

CustomerTag CustomerTag::fromJson(const Json &obj)
{
    return {lenientText(member(obj, "tag")), customerInt(member(obj, "count"))};
}

} // namespace tovalia
