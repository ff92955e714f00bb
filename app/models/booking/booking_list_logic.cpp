/*
 * Narrows, orders, counts and lays out bookings already loaded, and names the exported file.
 * Building a BookingListIndex prepares the search texts; each query then tests status and text,
 * sorts pointers to the matches and copies them out. The free filterAndSort goes through a
 * temporary index, and BookingListFilter::passes uses the same text test, so the search rule lives
 * in one place. The fixed status order drives both the status sort and the chips.
 */
#include "models/booking/booking_list_logic.h"
#include "models/booking/booking_readers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

const QStringList &bookingStatusOrder()
{
    static const QStringList order{u"held"_s,      u"pending"_s,   u"confirmed"_s, u"checked_in"_s, u"completed"_s,
                                   u"cancelled"_s, u"rejected"_s, u"expired"_s,   u"no_show"_s};
    return order;
}

int statusRank(const QString &status) { return int(bookingStatusOrder().indexOf(status)); }

// The explicit range leaves out full-width and other Unicode digits, which QChar::isDigit would
// accept.
QString digitsOf(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

BookingSearchTexts BookingSearchTexts::of(const Booking &b)
{
    return {{b.customerName.toLower(), b.code.toLower(), b.phone.toLower(), b.serviceLabel().toLower(),
             b.resourceName.toLower()},
            digitsOf(b.phone)};
}

bool BookingSearchTexts::matches(const QString &query, const QString &digits) const
{
    if (query.isEmpty())
        return true;
    for (const QString &field : fields)
        if (field.contains(query))
            return true;
    // Lets a phone match despite different punctuation: "0912-345" gives 0912345, which is found
    // in the digits of "0912 345 678". The minimum of three stops a query such as "a1" from
    // matching every phone with a 1 in it.
    return digits.size() >= 3 && phoneDigits.contains(digits);
}

bool BookingListFilter::passes(const Booking &b) const
{
    if (!statuses.isEmpty() && !statuses.contains(b.status))
        return false;
    const QString query = search.trimmed().toLower();
    return BookingSearchTexts::of(b).matches(query, digitsOf(query));
}

BookingSort BookingSort::toggled(SortCol col) const
{
    if (col == column)
        return {column, !ascending};
    return {col, true};
}

int compareBookings(const Booking &a, const Booking &b, SortCol col)
{
    int c = 0;
    switch (col) {
    // Leaves c at 0, so the start-time comparison at the end decides alone.
    case SortCol::time:
        break;
    case SortCol::customer:
        c = a.customerName.compare(b.customerName);
        break;
    case SortCol::phone:
        c = a.phone.compare(b.phone);
        break;
    case SortCol::service:
        c = a.serviceName.compare(b.serviceName);
        break;
    case SortCol::resource:
        c = a.resourceName.compare(b.resourceName);
        break;
    case SortCol::quantity:
        c = threeWay(a.quantity, b.quantity);
        break;
    case SortCol::status:
        c = threeWay(statusRank(a.status), statusRank(b.status));
        break;
    case SortCol::source:
        c = a.source.compare(b.source);
        break;
    }
    // QString::compare promises only the sign of its result, not its size, so it is reduced to -1,
    // 0 or 1 like the other cases.
    c = sign(c);
    return c != 0 ? c : threeWay(a.startAt, b.startAt);
}

QList<Booking> filterAndSort(const std::optional<QList<Booking>> &loaded, const BookingListFilter &filter,
                             const BookingSort &sort)
{
    if (!loaded)
        return {};
    // The result holds copies, so it outlives this temporary index.
    return BookingListIndex(*loaded).filterAndSort(filter, sort);
}

BookingListIndex::BookingListIndex(const QList<Booking> &bookings) : m_bookings(bookings)
{
    // Entry i here belongs to booking i in m_bookings; the query relies on the two lists staying
    // the same length and order.
    m_texts.reserve(m_bookings.size());
    for (const Booking &b : m_bookings)
        m_texts.append(BookingSearchTexts::of(b));
}

QList<Booking> BookingListIndex::filterAndSort(const BookingListFilter &filter, const BookingSort &sort) const
{
    const QString query = filter.search.trimmed().toLower();
    const QString digits = digitsOf(query);
    // The bookings that pass are sorted by reference and copied once.
    QList<const Booking *> passing;
    // The pointers refer into m_bookings, which this const method leaves untouched until the
    // copies are made.
    passing.reserve(m_bookings.size());
    for (qsizetype i = 0; i < m_bookings.size(); ++i) {
        const Booking &b = m_bookings.at(i);
        if ((filter.statuses.isEmpty() || filter.statuses.contains(b.status)) && m_texts[i].matches(query, digits))
            passing.append(&b);
    }
    std::stable_sort(passing.begin(), passing.end(), [&sort](const Booking *a, const Booking *b) {
        const int c = compareBookings(*a, *b, sort.column);
        // Descending tests c > 0 rather than negating the ascending test, which would call equal
        // bookings "before" each other and break the ordering std::stable_sort requires. Bookings
        // equal in both column and start keep their loaded order in either direction.
        return sort.ascending ? c < 0 : c > 0;
    });
    QList<Booking> out;
    out.reserve(passing.size());
    for (const Booking *b : std::as_const(passing))
        out.append(*b);
    return out;
}

QHash<QString, int> statusCounts(const QList<Booking> &bookings)
{
    QHash<QString, int> counts;
    for (const Booking &b : bookings)
        ++counts[b.status];
    return counts;
}

QStringList chipStatuses(const QHash<QString, int> &counts)
{
    QStringList out;
    // Walking the fixed order rather than the counts means a status outside it gets no chip, even
    // when bookings carry it.
    for (const QString &status : bookingStatusOrder())
        if (status != "held"_L1 || counts.value(status) > 0)
            out.append(status);
    return out;
}

// ---- Ranges

BookingRange quickRange(QuickRange which, const QDateTime &today)
{
    switch (which) {
    case QuickRange::today:
        return {today, today};
    case QuickRange::thisWeek: {
        const QDateTime monday = weekStartOf(today);
        // Both ends are inclusive, so Monday plus 6 is Sunday: for Wednesday 12 March 2025 the
        // range is 10 to 16 March.
        return {monday, addDays(monday, 6)};
    }
    case QuickRange::next14Days:
        return {today, addDays(today, 14)};
    case QuickRange::thisMonth:
        return {monthStartOf(today), monthEndOf(today)};
    case QuickRange::past30Days:
        return {addDays(today, -30), today};
    }
    return {today, today};
}

BookingRange initialRange(const QDateTime &today) { return quickRange(QuickRange::next14Days, today); }

BookingRange aroundToday(const QDateTime &today) { return {addDays(today, -30), addDays(today, 30)}; }

// Counts both ends: 10 to 16 March is 6 + 1 = 7. An end one day before the start gives 0, and an
// earlier one a negative number.
qint64 rangeDays(const BookingRange &range) { return range.start.date().daysTo(range.end.date()) + 1; }

// ---- Day bands

QList<BookingListItem> bookingListItems(const QList<Booking> &bookings, bool byDay)
{
    QList<BookingListItem> out;
    out.reserve(bookings.size() * (byDay ? 2 : 1));
    QDateTime previous;
    for (int i = 0; i < bookings.size(); ++i) {
        const QDateTime day = dateOnly(bookings[i].start());
        // Only neighbours are compared, so a list not ordered by time can show the same day's band
        // more than once. With two bookings on 9 March and one on 10 March the items are band, 0,
        // 1, band, 2.
        if (byDay && (i == 0 || !sameDay(day, previous)))
            out.append({day, -1});
        out.append({day, i});
        previous = day;
    }
    return out;
}

DayTally dayTally(const QList<Booking> &bookings, const QDateTime &day)
{
    DayTally t;
    for (const Booking &b : bookings) {
        if (b.isInactive() || !sameDay(b.start(), day))
            continue;
        ++t.bookings;
        t.people = bookingjson::saturatingAdd(t.people, b.quantity);
    }
    return t;
}

QHash<qint64, DayTally> dayTallies(const QList<Booking> &bookings)
{
    QHash<qint64, DayTally> out;
    for (const Booking &b : bookings) {
        // Looked up before the inactive test on purpose of the result: a day whose bookings are
        // all inactive still gets an entry, with zero counts.
        DayTally &t = out[dateOnly(b.start()).date().toJulianDay()];
        if (b.isInactive())
            continue;
        ++t.bookings;
        t.people = bookingjson::saturatingAdd(t.people, b.quantity);
    }
    return out;
}

// ---- Columns

QList<BookingColumn> bookingColumns(qreal width, SortCol sortedOn)
{
    QList<BookingColumn> out;
    // A smaller weight when sorted on time hands the difference to the other flexible columns.
    // Least widths stay 0 here, so columnWidths applies a floor only where one has been set since.
    out.append({SortCol::time, sortedOn == SortCol::time ? 17 : 24, 0});
    out.append({SortCol::customer, 20, 0});
    if (width >= 900)
        out.append({SortCol::phone, 17, 0});
    out.append({SortCol::service, 16, 0});
    out.append({SortCol::resource, 17, 0});
    out.append({SortCol::quantity, 0, 64});
    out.append({SortCol::status, 0, 116});
    if (width >= 760)
        out.append({SortCol::source, 0, 84});
    return out;
}

QList<qreal> columnWidths(const QList<BookingColumn> &columns, qreal inner)
{
    QList<qreal> out(columns.size(), 0);
    QList<bool> settled(columns.size(), false);
    qreal left = inner;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].weight)
            continue;
        out[i] = std::max<qreal>(columns[i].fixedWidth, columns[i].minWidth);
        settled[i] = true;
        left -= out[i];
    }
    // Each round settles the flexible columns whose share falls below their least width; the
    // rest share again what those leave.
    for (bool again = true; again;) {
        // Another round follows only if this one settled a column, so the loop ends. With inner
        // 360, one fixed column of 60 and three of weight 1, the first needing 150, round one
        // offers 100 each and settles the first at 150; round two shares the remaining 150 as 75
        // and 75.
        again = false;
        int weights = 0;
        for (qsizetype i = 0; i < columns.size(); ++i)
            weights += settled[i] ? 0 : columns[i].weight;
        // Taken once per round, so a column settled midway affects the others only in the next
        // round; the clamp avoids negative widths when the least widths exceed the space.
        const qreal flexible = std::max<qreal>(0, left);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (settled[i])
                continue;
            out[i] = flexible * columns[i].weight / std::max(1, weights);
            if (out[i] < columns[i].minWidth) {
                out[i] = columns[i].minWidth;
                settled[i] = true;
                left -= out[i];
                again = true;
            }
        }
    }
    return out;
}

// ---- Export

QString bookingsCsvName(const QDateTime &taipeiDate)
{
    // The name carries the day alone, so two exports on one day ask writeNewFile for the same
    // name.
    return u"bookings-"_s + taipeiDate.date().toString(u"yyyyMMdd") + u".csv"_s;
}

NewFileResult writeBookingsCsv(const QString &dir, const QString &text, const QDateTime &taipeiDate)
{
    return writeNewFile(dir, bookingsCsvName(taipeiDate), csvFileBytes(text));
}

} // namespace tovalia
