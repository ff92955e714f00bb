/*
 * Builds the row lists of two Qt list models, the agenda panel and the pending chips, and answers
 * view queries from them. Each setInputs stores the busy ids and the permission flag, then passes
 * the wanted rows to syncRows, which compares keys and applies the smallest set of row signals it
 * can, or a reset when the order changed. data() then reads those rows, with texts made by the
 * shared agenda helpers and the clock. The busy and permission state lives beside the rows, so it
 * can change while the rows stay the same.
 */
#include "models/booking/booking_agenda_models.h"

#include "core/clock.h"
#include "models/booking/booking_format.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingAgenda", text); }

// Brings `rows` to `next` row by row: rows whose key is gone are removed, new keys are inserted
// where they stand, kept rows take their new content. When the kept rows changed order the model
// is reset instead.
template <typename RowT, typename KeyFn>
void syncRows(QAbstractListModel *model, QList<RowT> &rows, QList<RowT> next, KeyFn key,
              const std::function<void(int, int)> &removeRows, const std::function<void(int, int)> &insertRows,
              const std::function<void()> &endRemove, const std::function<void()> &endInsert,
              const std::function<void()> &beginReset, const std::function<void()> &endReset)
{
    QSet<QString> nextKeys;
    for (const RowT &r : next)
        nextKeys.insert(key(r));
    // Walks from the end so that a removal doesn't shift the indexes still to be visited. Each
    // change to `rows` sits between its begin and end callback, as Qt's model contract requires.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        if (nextKeys.contains(key(rows[i])))
            continue;
        removeRows(i, i);
        rows.removeAt(i);
        endRemove();
    }
    // The kept rows must stand in the same order in `next`.
    int at = 0;
    // Checks that the kept rows form a subsequence of `next`, with `at` only moving forward. Kept
    // A, C against A, B, C passes; against C, A, the row A matches at index 1 and C is then not
    // found, so the model resets.
    for (const RowT &r : std::as_const(rows)) {
        while (at < next.size() && key(next[at]) != key(r))
            ++at;
        if (at == next.size()) {
            beginReset();
            rows = std::move(next);
            endReset();
            // `next` has been moved from, so the merge below must not run.
            return;
        }
        ++at;
    }
    // Every row left in `rows` is now known to appear in `next` in the same order, so a mismatch
    // at `i` means a new row belongs there. With rows A, C and next A, B, C: A is updated, B is
    // inserted at 1, and C then matches at 2.
    for (int i = 0; i < next.size(); ++i) {
        if (i < rows.size() && key(rows[i]) == key(next[i])) {
            rows[i] = next[i];
            continue;
        }
        insertRows(i, i);
        rows.insert(i, next[i]);
        endInsert();
    }
    // Covers every row and names no roles, because the busy and permission state may have changed
    // even where the booking did not. An empty list has no valid index to signal.
    if (!rows.isEmpty())
        Q_EMIT model->dataChanged(model->index(0), model->index(int(rows.size()) - 1));
}

} // namespace

QString agendaBookingMeta(const Booking &booking)
{
    QStringList parts;
    if (const QString service = booking.serviceLabel(); !service.isEmpty())
        parts << service;
    if (!booking.resourceName.isEmpty())
        parts << booking.resourceName;
    if (booking.quantity > 1)
        parts << QString::number(booking.quantity) + tr(" 位");
    return parts.join(tr("・"));
}

QString agendaCustomerName(const Booking &booking)
{
    return booking.customerName.isEmpty() ? tr("（未填姓名）") : booking.customerName;
}

QString agendaWhen(const Booking &booking, const Clock &clock)
{
    return fmtRelativeDay(booking.start(), clock) + u' ' + fmtHm(booking.start());
}

// ---- agenda

BookingAgendaModel::BookingAgendaModel(const Clock &clock, QObject *parent) : QAbstractListModel(parent), m_clock(clock)
{
}

// The full list is built first and the model touched only at the end. Key prefixes keep the
// sections apart: a booking 7 that is both pending and on today's schedule yields "p:7" and "b:7",
// two separate rows.
void BookingAgendaModel::setInputs(const AgendaInputs &inputs)
{
    QList<Row> next;
    // The heading's key is fixed, so a new count updates the row in place.
    next.append({AgendaRowKind::heading, u"h:pending"_s, tr("待確認"), int(inputs.pending.size()), false, {}});
    for (const Booking &b : inputs.pending)
        next.append({AgendaRowKind::pending, u"p:"_s + QString::number(b.id), {}, 0, false, b});
    if (inputs.pending.isEmpty())
        next.append({AgendaRowKind::note, u"n:pending"_s, tr("沒有需要確認的預約"), 0, true, {}});

    QList<Booking> today;
    for (const Booking &b : inputs.todayBookings)
        if (!b.isInactive())
            today.append(b);
    // Stable, so bookings with the same start keep their input order; a tie that swapped between
    // rebuilds would force syncRows into a reset. The heading's count is taken after inactive
    // bookings were left out.
    std::stable_sort(today.begin(), today.end(), [](const Booking &a, const Booking &b) { return a.startAt < b.startAt; });
    next.append({AgendaRowKind::heading, u"h:today"_s, tr("今日行程"), int(today.size()), false, {}});
    for (const Booking &b : std::as_const(today))
        next.append({AgendaRowKind::booking, u"b:"_s + QString::number(b.id), {}, 0, false, b});
    // The key is the same before and after loading, so the empty line gains its text without a row
    // being removed and inserted.
    if (today.isEmpty())
        next.append({AgendaRowKind::note, u"n:today"_s, inputs.loaded ? tr("今天沒有預約") : QString(), 0, false, {}});

    // Set before syncRows, whose signals can make a view call data() at once, and data() reads
    // both members.
    m_busy = inputs.busyIds;
    m_canAct = inputs.canAct;
    syncRows<Row>(
        this, m_rows, std::move(next), [](const Row &r) { return r.key; },
        [this](int a, int b) { beginRemoveRows({}, a, b); }, [this](int a, int b) { beginInsertRows({}, a, b); },
        [this] { endRemoveRows(); }, [this] { endInsertRows(); }, [this] { beginResetModel(); },
        [this] { endResetModel(); });
}

int BookingAgendaModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant BookingAgendaModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    if (role == AgendaKindRole)
        return int(row.kind);
    // The kind role is answered above for every row; from here on, booking rows and text rows
    // answer different roles.
    if (row.booking)
        return bookingData(row, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.text;
    case AgendaCountRole: return row.count;
    case AgendaCheckRole: return row.check;
    default: return {};
    }
}

// Call only for a row that holds a booking, as data() checks, since the optional is dereferenced
// unchecked.
QVariant BookingAgendaModel::bookingData(const Row &row, int role) const
{
    const Booking &b = *row.booking;
    const bool pending = row.kind == AgendaRowKind::pending;
    switch (role) {
    case Qt::DisplayRole:
    case AgendaNameRole:
        // A pending row shows the bare name here; a row of today's schedule adds the party size
        // above 1, as in "王小明・3 位".
        if (pending)
            return agendaCustomerName(b);
        return b.quantity > 1 ? agendaCustomerName(b) + tr("・") + QString::number(b.quantity) + tr(" 位")
                              : agendaCustomerName(b);
    case Qt::AccessibleTextRole:
        return (pending ? agendaWhen(b, m_clock) : fmtHm(b.start())) + u' ' + agendaCustomerName(b) + u' '
            + BookingStatus::label(b.status);
    case AgendaBookingIdRole: return b.id;
    case AgendaWhenRole: return pending ? agendaWhen(b, m_clock) : fmtHm(b.start());
    case AgendaMetaRole: return agendaBookingMeta(b);
    case AgendaStatusRole: return b.status;
    case AgendaStatusLabelRole: return BookingStatus::label(b.status);
    // Compared with the clock at each call; a booking ending at 15:00 counts as ended from 15:00
    // itself. Pending rows never report it.
    case AgendaEndedRole: return !pending && b.end() <= taipeiNow(m_clock);
    case AgendaBusyRole: return m_busy.contains(b.id);
    case AgendaCanActRole: return m_canAct;
    default: return {};
    }
}

// None for headings and notes as well as for a row out of range.
std::optional<Booking> BookingAgendaModel::bookingAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row].booking;
}

// A row out of range reads as a note, so callers need no check of their own.
AgendaRowKind BookingAgendaModel::kindAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].kind : AgendaRowKind::note;
}

// The kind is needed beside the id because one booking can stand in both sections.
int BookingAgendaModel::rowOf(AgendaRowKind kind, qint64 bookingId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == kind && m_rows[i].booking && m_rows[i].booking->id == bookingId)
            return i;
    return -1;
}

// ---- pending chips

PendingBookingsModel::PendingBookingsModel(const Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_clock(clock)
{
}

// The rows are the bookings themselves in the order given, so the bare id serves as key without a
// prefix.
void PendingBookingsModel::setInputs(const AgendaInputs &inputs)
{
    m_busy = inputs.busyIds;
    m_canAct = inputs.canAct;
    syncRows<Booking>(
        this, m_rows, inputs.pending, [](const Booking &b) { return QString::number(b.id); },
        [this](int a, int b) { beginRemoveRows({}, a, b); }, [this](int a, int b) { beginInsertRows({}, a, b); },
        [this] { endRemoveRows(); }, [this] { endInsertRows(); }, [this] { beginResetModel(); },
        [this] { endResetModel(); });
}

int PendingBookingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PendingBookingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Booking &b = m_rows[index.row()];
    switch (role) {
    // Constant, so code written for the shared roles treats a chip like a pending row of the
    // agenda. Roles a chip lacks, such as the ended flag, fall to the default and give an invalid
    // QVariant.
    case AgendaKindRole: return int(AgendaRowKind::pending);
    case Qt::DisplayRole:
        // "今天 14:00・王小明"
        return agendaWhen(b, m_clock) + tr("・") + agendaCustomerName(b);
    case Qt::AccessibleTextRole: return agendaWhen(b, m_clock) + u' ' + agendaCustomerName(b);
    case AgendaBookingIdRole: return b.id;
    case AgendaWhenRole: return agendaWhen(b, m_clock);
    case AgendaNameRole: return agendaCustomerName(b);
    case AgendaMetaRole: return agendaBookingMeta(b);
    case AgendaStatusRole: return b.status;
    case AgendaStatusLabelRole: return BookingStatus::label(b.status);
    case AgendaBusyRole: return m_busy.contains(b.id);
    case AgendaCanActRole: return m_canAct;
    default: return {};
    }
}

std::optional<Booking> PendingBookingsModel::bookingAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row];
}

int PendingBookingsModel::rowOf(qint64 bookingId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == bookingId)
            return i;
    return -1;
}

} // namespace tovalia

#include "moc_booking_agenda_models.cpp"
