/*
 * Filters, sorts and pages a JSON array of customers, keeping no state: the caller passes the
 * records, the criteria and the current time. `searchCustomers` keeps a record only if it passes
 * the text, tag and segment tests together, sorts pointers to the matches and copies just the
 * requested page. Times are epoch seconds, and numbers that cannot be read count as 0.
 */
#include "fake_customer_search.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <algorithm>

namespace tovalia::test {

namespace {

qint64 intOf(const Json &v) { return jsonIntegerPart(v).value_or(0); }

// The digits of a phone number with Taiwan's country code read as the trunk prefix 0.
QString phoneDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    // "+886 912-345-678" becomes "0912345678". Without the plus sign a leading 886 is kept, since
    // it may belong to a local number.
    if (text.trimmed().startsWith(u'+') && digits.startsWith(QLatin1String("886")))
        digits = u'0' + digits.mid(3);
    return digits;
}

// Text made only of what a phone number is written with.
bool looksLikePhone(const QString &text)
{
    // At least one digit is required: a text such as "-" would reduce to an empty digit string,
    // which every phone number contains.
    bool digit = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!(c == u'-' || c == u' ' || c == u'+' || c == u'(' || c == u')'))
            return false;
    }
    return digit;
}

QString labelOf(const Json &c)
{
    const QString name = jsonString(member(c, "name"));
    return name.isEmpty() ? jsonString(member(c, "display_name")) : name;
}

// The customer's latest activity, epoch seconds.
qint64 activityOf(const Json &c)
{
    return std::max({intOf(member(c, "last_visit_at")), intOf(member(c, "updated_at")), intOf(member(c, "created_at"))});
}

QStringList tagsOf(const Json &c)
{
    QStringList out;
    const Json &tags = member(c, "tags");
    if (tags.is_array())
        for (const Json &t : tags)
            out.append(jsonString(t));
    return out;
}

// The month of a birthday written "YYYY-MM-DD" or "MM-DD"; 0 when unreadable.
int birthdayMonthOf(const Json &c)
{
    // Counting from the end serves both forms: "1990-05-17" and "05-17" each have "05" as the last
    // part but one, giving 5. An empty birthday splits into a single part and gives 0, which
    // matches no calendar month.
    const QStringList parts = jsonString(member(c, "birthday")).split(u'-');
    if (parts.size() < 2)
        return 0;
    return parts.at(parts.size() - 2).toInt();
}

} // namespace

// Each test can only reject, so all conditions that are set must hold together and unset ones have
// no effect.
bool customerInSegment(const Json &c, const CustomerSegment &s, qint64 nowSecs)
{
    const QStringList tags = tagsOf(c);
    const auto hasAny = [&tags](const QStringList &wanted) {
        return std::any_of(wanted.begin(), wanted.end(), [&tags](const QString &t) { return tags.contains(t); });
    };
    if (!s.tagsAny.isEmpty() && !hasAny(s.tagsAny))
        return false;
    for (const QString &t : s.tagsAll)
        if (!tags.contains(t))
            return false;
    // No check for an empty list is needed here, because `hasAny` is false when nothing is wanted.
    if (hasAny(s.excludeTags))
        return false;
    const qint64 lastVisit = intOf(member(c, "last_visit_at"));
    const qint64 visits = intOf(member(c, "visit_count"));
    // The two day limits share their boundary without overlap. At now 1000000 and 7 days the
    // cutoff is 395200: a visit at exactly that second fails "before" and passes "within". A
    // customer without a visit time fails both.
    if (s.lastVisitBeforeDays && (lastVisit <= 0 || lastVisit >= nowSecs - *s.lastVisitBeforeDays * 86400))
        return false;
    if (s.lastVisitWithinDays && (lastVisit <= 0 || lastVisit < nowSecs - *s.lastVisitWithinDays * 86400))
        return false;
    if (s.neverVisited && (visits > 0 || lastVisit > 0))
        return false;
    if (s.birthdayMonth) {
        // Shifting by eight hours and reading the result as UTC gives the month at UTC+8: 17:00
        // UTC on 31 January already counts as February.
        const qint64 month = *s.birthdayMonth == CustomerSegment::kCurrentMonth
                                 ? QDateTime::fromSecsSinceEpoch(nowSecs + 8 * 3600, Qt::UTC).date().month()
                                 : *s.birthdayMonth;
        if (birthdayMonthOf(c) != month)
            return false;
    }
    if (s.minVisits && visits < *s.minVisits)
        return false;
    if (!s.customerIds.isEmpty() && !s.customerIds.contains(intOf(member(c, "id"))))
        return false;
    // Only a JSON true means blocked; a 1 or the text "true" does not.
    const bool blocked = member(c, "blocked") == Json(true);
    if (s.blockedOnly && !blocked)
        return false;
    // `blockedOnly` is accepted here on its own, so it works without `includeBlocked` being set as
    // well.
    if (blocked && !s.includeBlocked && !s.blockedOnly)
        return false;
    return true;
}

bool customerMatches(const Json &customer, const QString &q)
{
    const QString text = q.trimmed();
    if (text.isEmpty())
        return true;
    // The phone is first compared as written. The digit comparison further down is what lets
    // "0912345678" find a number stored as "+886 912-345-678".
    for (const char *key : {"name", "display_name", "note", "email", "phone"})
        if (jsonString(member(customer, key)).contains(text, Qt::CaseInsensitive))
            return true;
    if (!looksLikePhone(text))
        return false;
    const QString phone = phoneDigits(jsonString(member(customer, "phone")));
    return !phone.isEmpty() && phone.contains(phoneDigits(text));
}

Json searchCustomers(const Json &customers, const CustomerSearch &search)
{
    // These point into `customers`, so sorting moves no records, and the array must stay unchanged
    // until the page has been copied.
    QList<const Json *> found;
    if (customers.is_array())
        for (const Json &c : customers)
            if (c.is_object() && customerMatches(c, search.q)
                && (search.tag.isEmpty() || tagsOf(c).contains(search.tag))
                && (!search.segment || customerInSegment(c, *search.segment, search.nowSecs)))
                found.append(&c);

    // Each order falls back on the newest record first.
    const auto byNewest = [](const Json *a, const Json *b) { return intOf(member(*a, "id")) > intOf(member(*b, "id")); };
    // This sort has to run first and the later ones have to be stable: two customers with three
    // visits each then keep the higher id in front.
    std::stable_sort(found.begin(), found.end(), byNewest);
    const auto descending = [](const char *key) {
        return [key](const Json *a, const Json *b) { return intOf(member(*a, key)) > intOf(member(*b, key)); };
    };
    if (search.sort == u"last_visit")
        std::stable_sort(found.begin(), found.end(), descending("last_visit_at"));
    else if (search.sort == u"visits")
        std::stable_sort(found.begin(), found.end(), descending("visit_count"));
    else if (search.sort == u"spent")
        std::stable_sort(found.begin(), found.end(), descending("total_spent"));
    else if (search.sort == u"name") // by code point, as a database orders text
        std::stable_sort(found.begin(), found.end(),
                         [](const Json *a, const Json *b) { return labelOf(*a) < labelOf(*b); });
    else
        std::stable_sort(found.begin(), found.end(),
                         [](const Json *a, const Json *b) { return activityOf(*a) > activityOf(*b); });

    // A limit of 0 becomes 1 and one of 500 becomes 200. With 120 matches, limit 50 and offset
    // 100, the page holds the last 20; an offset past the end gives an empty page, while "total"
    // stays 120.
    const qint64 limit = std::clamp<qint64>(search.limit, 1, 200);
    const qint64 offset = std::clamp<qint64>(search.offset, 0, found.size());
    Json items = Json::array();
    for (qint64 i = offset; i < found.size() && i < offset + limit; ++i)
        items.push_back(*found[i]);
    return Json{{"items", items}, {"total", found.size()}};
}

} // namespace tovalia::test
