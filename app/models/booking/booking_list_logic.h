// What the booking list decides, without a window: the search and status filter, the sort by any
// column, the quick date ranges, the day bands of a list sorted by time, the columns that fit a
// width, and the CSV file an export writes into Downloads.
//
// Dates are Taipei dates held as UTC-flagged date-times at 00:00 (booking_models).
#pragma once

#include "core/paths.h"
#include "models/csv_text.h"
#include "models/booking/booking_models.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

enum class SortCol { time, customer, phone, service, resource, quantity, status, source };

// "held", "pending", "confirmed", "checked_in", "completed", "cancelled", "rejected", "expired",
// "no_show": the order of the status chips and of the status sort.
const QStringList &bookingStatusOrder();
// The status's place in bookingStatusOrder; -1 (before the first) for any other text.
int statusRank(const QString &status);

// The text with every character other than the ASCII digits 0–9 removed.
QString digitsOf(const QString &text);

// What narrows the loaded bookings: the statuses chosen (none: every status) and the search text
// as typed.
struct BookingListFilter {
    QSet<QString> statuses;
    QString search;

    bool isEmpty() const { return statuses.isEmpty() && search.trimmed().isEmpty(); }
    // The status test and the text test: the trimmed, lower-cased search within the lower-cased
    // name, code, phone, service label or resource name, or its digits (3 or more) within the
    // digits of the phone.
    bool passes(const Booking &booking) const;
};

// The texts the search looks in, lower-cased once: the customer name, code, phone, service
// label and resource name; and the digits of the phone.
struct BookingSearchTexts {
    QString fields[5];
    QString phoneDigits;

    static BookingSearchTexts of(const Booking &booking);
    // The text test of BookingListFilter: `query` is the search trimmed and lower-cased, `digits`
    // its digits.
    bool matches(const QString &query, const QString &digits) const;
};

struct BookingSort {
    SortCol column = SortCol::time;
    bool ascending = true;

    // The same column flips the direction; another column sorts on it ascending.
    BookingSort toggled(SortCol col) const;
};

// Negative, zero or positive as `a` comes before, with or after `b` on `col` ascending; equal
// values are ordered by start. Texts compare by character code, case-sensitive.
int compareBookings(const Booking &a, const Booking &b, SortCol col);
// The bookings that pass, in the sort's order (descending reverses the whole comparison). None
// loaded: empty.
QList<Booking> filterAndSort(const std::optional<QList<Booking>> &loaded, const BookingListFilter &filter,
                             const BookingSort &sort);

// The loaded bookings with their search texts prepared, so that a keystroke only compares.
class BookingListIndex {
public:
    BookingListIndex() = default;
    explicit BookingListIndex(const QList<Booking> &bookings);

    const QList<Booking> &bookings() const { return m_bookings; }
    // As filterAndSort over these bookings.
    QList<Booking> filterAndSort(const BookingListFilter &filter, const BookingSort &sort) const;

private:
    QList<Booking> m_bookings;
    QList<BookingSearchTexts> m_texts;
};

// Loaded bookings per status.
QHash<QString, int> statusCounts(const QList<Booking> &bookings);
// The statuses that get a chip: every status of the order, "held" only while `counts` holds one.
QStringList chipStatuses(const QHash<QString, int> &counts);

// ---- Ranges ------------------------------------------------------------------------------------

struct BookingRange {
    QDateTime start; // inclusive Taipei dates
    QDateTime end;
    friend bool operator==(const BookingRange &, const BookingRange &) = default;
};

enum class QuickRange { today, thisWeek, next14Days, thisMonth, past30Days };
inline constexpr QuickRange kQuickRanges[] = {QuickRange::today, QuickRange::thisWeek, QuickRange::next14Days,
                                              QuickRange::thisMonth, QuickRange::past30Days};
BookingRange quickRange(QuickRange which, const QDateTime &today);
// Today and the 14 days after it: the range a list starts with.
BookingRange initialRange(const QDateTime &today);
// Today − 30 days … today + 30 days.
BookingRange aroundToday(const QDateTime &today);
// Whole days from start to end, plus one.
qint64 rangeDays(const BookingRange &range);

// ---- Day bands -----------------------------------------------------------------------------------

// One line of the list body: a day band (index −1) or a booking (its index in the list).
struct BookingListItem {
    QDateTime day; // the band's Taipei date, or the booking's
    int booking = -1;
    bool isHeader() const { return booking < 0; }
    friend bool operator==(const BookingListItem &, const BookingListItem &) = default;
};
// The bookings in order; with `byDay` a band goes before each booking whose Taipei date differs
// from the one before it.
QList<BookingListItem> bookingListItems(const QList<Booking> &bookings, bool byDay);

// The active bookings of a day and their people.
struct DayTally {
    qint64 bookings = 0;
    qint64 people = 0;
};
DayTally dayTally(const QList<Booking> &bookings, const QDateTime &day);
// The tally of every Taipei day of the bookings at once, by the day's Julian day number.
QHash<qint64, DayTally> dayTallies(const QList<Booking> &bookings);

// ---- Columns ------------------------------------------------------------------------------------

struct BookingColumn {
    SortCol col;
    int weight = 0;     // flexible share; 0 for a fixed column
    int fixedWidth = 0; // px for a fixed column
    qreal minWidth = 0; // the least width its head and values need; a column is never narrower
};
// The columns a table `width` wide shows, left to right: phone from 900, source from 760.
QList<BookingColumn> bookingColumns(qreal width, SortCol sortedOn);
// Each column's width: the fixed ones as given (or their least width when that is more), the rest
// of `inner` shared by weight, where a flexible column whose share is below its least width takes
// that width and the others share what is left. When the least widths need more than `inner` the
// widths add up to more.
QList<qreal> columnWidths(const QList<BookingColumn> &columns, qreal inner);

// ---- Export -------------------------------------------------------------------------------------

// "bookings-20250314.csv" for the Taipei date given.
QString bookingsCsvName(const QDateTime &taipeiDate);
// Writes the CSV into `dir` as a new file named after bookingsCsvName (never over another file).
NewFileResult writeBookingsCsv(const QString &dir, const QString &text, const QDateTime &taipeiDate);

} // namespace tovalia
