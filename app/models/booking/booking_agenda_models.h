// The lists beside the calendar: the agenda panel's rows (the bookings waiting for confirmation,
// then today's schedule, each under its heading) and the to-do bar's pending chips. Both models
// keep their rows by booking id and change them row by row when the section rebuilds.
#pragma once

#include "models/booking/booking_models.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>
#include <optional>

namespace tovalia {

class Clock;

// "剪髮・小美・3 位": the service label, the resource name and, above 1, the party size; empty
// parts are left out.
QString agendaBookingMeta(const Booking &booking);
// The customer name, "（未填姓名）" when empty.
QString agendaCustomerName(const Booking &booking);
// "今天 14:00", "3/20（四） 14:00": the Taipei start near today.
QString agendaWhen(const Booking &booking, const Clock &clock);

// What both lists are built from, taken from the calendar section on each rebuild.
struct AgendaInputs {
    QList<Booking> pending;       // waiting for confirmation, in the order loaded
    QList<Booking> todayBookings; // every booking of today, any status
    bool loaded = false;          // the shown range has been loaded once
    QSet<qint64> busyIds;         // a quick action is in flight
    bool canAct = false;          // the member may confirm and reject
};

// Roles shared by both models.
enum AgendaRole {
    AgendaKindRole = Qt::UserRole + 1, // AgendaRowKind
    AgendaBookingIdRole,
    AgendaWhenRole,   // pending: relative day and time; agenda row: "HH:mm"
    AgendaNameRole,   // pending: the customer; agenda row: the customer and the party size
    AgendaMetaRole,
    AgendaStatusRole, // the status string
    AgendaStatusLabelRole,
    AgendaEndedRole,  // an agenda row whose booking has ended
    AgendaBusyRole,
    AgendaCanActRole,
    AgendaCountRole,  // a heading's count
    AgendaCheckRole,  // a note drawn after a check mark
};

enum class AgendaRowKind { heading, pending, booking, note };

// The agenda panel's one scrolling list: "待確認" and its pending rows (or the all-clear note),
// then "今日行程" and today's active bookings by start (or "今天沒有預約", or an empty line before
// the first load).
class BookingAgendaModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BookingAgendaModel(const Clock &clock, QObject *parent = nullptr);

    void setInputs(const AgendaInputs &inputs);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    std::optional<Booking> bookingAt(int row) const;
    AgendaRowKind kindAt(int row) const;
    // The row of a booking of `kind`, or -1.
    int rowOf(AgendaRowKind kind, qint64 bookingId) const;

private:
    struct Row {
        AgendaRowKind kind = AgendaRowKind::note;
        QString key;
        QString text; // heading or note text
        int count = 0;
        bool check = false;
        std::optional<Booking> booking;
    };
    QVariant bookingData(const Row &row, int role) const;

    const Clock &m_clock;
    QList<Row> m_rows;
    QSet<qint64> m_busy;
    bool m_canAct = false;
};

// The to-do bar's chips: one per booking waiting for confirmation.
class PendingBookingsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PendingBookingsModel(const Clock &clock, QObject *parent = nullptr);

    void setInputs(const AgendaInputs &inputs);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    std::optional<Booking> bookingAt(int row) const;
    int rowOf(qint64 bookingId) const;

private:
    const Clock &m_clock;
    QList<Booking> m_rows;
    QSet<qint64> m_busy;
    bool m_canAct = false;
};

} // namespace tovalia
