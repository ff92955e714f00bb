// What the two staff forms decide without a window: saving a member's changes (a row's switch
// and the edit form share it), and making a LINE contact staff with the optional booking resource
// of his own. The forms check the name, call, and draw `saving` and `error` after `changed`.
#pragma once

#include "models/staff/staff_create_step.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class BookingStore;
class WorkerApi;

// How a member's save ended: the member as saved, or the failure's text.
struct StaffSaveOutcome {
    std::optional<StaffMember> saved;
    QString failure;
};
// Sends what changed from `before` to `after` (StaffApi::update); never fails.
QCoro::Task<StaffSaveOutcome> saveStaffMember(WorkerApi *api, StaffMember before, StaffMember after);

// The edit form's save.
class StaffEditController : public QObject {
    Q_OBJECT
public:
    StaffEditController(WorkerApi *api, StaffMember member, QObject *parent = nullptr);

    const StaffMember &member() const { return m_member; }
    bool saving() const { return m_saving; }
    // Why the last save failed; none after a save started.
    const std::optional<QString> &error() const { return m_error; }

    // Saves the member as `after`; nothing while a save runs. `saved` on success, else the error.
    QCoro::Task<void> save(StaffMember after);

Q_SIGNALS:
    void changed();
    void saved(const StaffMember &member);

private:
    WorkerApi *m_api;
    StaffMember m_member;
    bool m_saving = false;
    std::optional<QString> m_error;
};

// The create form's step: the member created (or found), then his resource when asked for.
class StaffCreateController : public QObject {
    Q_OBJECT
public:
    // `store` is the shop's booking store (the services the resource may join); may be none.
    StaffCreateController(WorkerApi *api, BookingStore *store, QString lineUserId, QObject *parent = nullptr);

    BookingStore *store() const;
    bool saving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }
    // The services were asked for once.
    bool servicesRequested() const { return m_requested; }

    // Loads the store's services once, when it has none yet (for the resource's service picker).
    void requestServices();
    // Creates the member named `name` with the three switches; with `withResource`, a new member
    // also gets a booking resource that joins `serviceIds`. `created` on success (a failed
    // resource step still creates), else the error.
    QCoro::Task<void> submit(QString name, bool notifyBooking, bool notifyAllBookings, bool notifyHandoff,
                             bool withResource, QList<qint64> serviceIds);

Q_SIGNALS:
    void changed();
    void created(const StaffCreateResult &result);

private:
    WorkerApi *m_api;
    QPointer<BookingStore> m_store;
    QString m_lineUserId;
    bool m_saving = false;
    bool m_requested = false;
    std::optional<QString> m_error;
};

} // namespace tovalia
