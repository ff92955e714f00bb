// What the phone's "今天" page decides without a window: its load of three requests together
// (today's bookings, the bookings waiting for confirmation over the next 60 days, the
// conversations waiting for a person) and its outcome, the 60-second reload that runs for the
// controller's whole life, the figures and lists drawn from the three lists, and the words of the
// page — the greeting by the Taipei hour, the title, the day word and the "more" line. Every date
// is a Taipei date of the injected clock. The page draws the state after every `changed`.
#pragma once

#include "models/booking/booking_models.h"
#include "models/inbox/inbox_models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QTimer;

namespace tovalia {

class BookingStore;
class Clock;
class WorkerApi;
class WorkspaceController;

// "早安" below 11 o'clock, "午安" from 11 to 17, "晚安" from 18 on, by the hour of the Taipei
// wall-clock value `taipeiNow`.
QString todayGreeting(const QDateTime &taipeiNow);
// The page title: the greeting and "！" before the first good load; afterwards "，今天有 N 筆預約",
// or "，今天沒有預約" with no active booking today.
QString todayTitle(const QString &greeting, bool loaded, int activeToday);
// "今天" for `today`, "明天" for the day after, else "3/12（四）" (both Taipei dates).
QString todayDayWord(const QDateTime &date, const QDateTime &today);
// The line under a waiting booking: the day word, " ", "HH:mm" of its Taipei start, " · ", its
// service label, and " · " with the resource's name when it has one.
QString todayPendingLine(const Booking &booking, const QDateTime &today);
// The line under a coming booking: its service label, and " · " with the resource's name.
QString todayServiceLine(const Booking &booking);
// How many items the "needs you" section leaves out: past three of each, each part at most 999;
// 0 when neither list holds more than three.
int todayMoreCount(qsizetype conversations, qsizetype pendingBookings);
// "還有 N 項，請到對話或預約查看".
QString todayMoreText(int count);
// The "items" of GET "/v1/conversations" one by one: entries that are no objects are skipped; a
// missing or non-list "items" gives none. Newest "last_message_at" first, those without one last.
QList<Conversation> readTodayConversations(const Json &reply);

class TodayController : public QObject {
    Q_OBJECT
public:
    static constexpr int kReloadMs = 60000;
    static constexpr int kShownPerSection = 3;
    static constexpr int kComingUpShown = 4;
    static constexpr int kPendingDays = 60;

    // `store` is the shop's booking store, `api` its cloud client; both outlive the controller or
    // are watched. `clock` none: the workspace controller's, else the system clock. The reload
    // timer starts at once; the first load is the caller's.
    TodayController(WorkspaceController *ws, BookingStore *store, WorkerApi *api, Clock *clock = nullptr,
                    QObject *parent = nullptr);
    ~TodayController() override;

    const QList<Booking> &todayBookings() const { return m_today; }
    const QList<Booking> &pendingBookings() const { return m_pending; }
    const QList<Conversation> &conversations() const { return m_conversations; }
    // A load has gone through once.
    bool loaded() const { return m_loaded; }
    // The text of the last failed load; none after a good one.
    const std::optional<QString> &error() const { return m_error; }
    QTimer *reloadTimer() const { return m_timer; }
    BookingStore *store() const;

    // Now as the clock has it (for the relative times of the conversations).
    QDateTime now() const;
    QDateTime taipeiNowValue() const;
    QDateTime today() const;
    QString greeting() const;
    QString title() const;
    // Today's bookings that are not cancelled, rejected or expired, in start order.
    QList<Booking> activeToday() const;
    // The active bookings of today that have not ended and are neither completed nor no-shows;
    // the first four.
    QList<Booking> comingUp() const;
    // The cloud status's "inbox_pending" when the workspace has a status, else the conversations
    // loaded.
    int waitingForPerson() const;
    int moreCount() const;
    // What "預約待確認" opens: the one waiting booking when there is exactly one.
    std::optional<Booking> soleWaitingBooking() const;

    // The three requests together; when all succeed the lists are replaced at once and the error
    // cleared, else the error is set and the lists are kept. Loads may overlap: each applies its
    // own result. Nothing is applied once the controller has gone. Never throws.
    QCoro::Task<void> load();
    // The pull-down: the load and the workspace's own reload together.
    QCoro::Task<void> refresh();
    // Before a booking's detail opens: the store's services, resources and settings when it has
    // none yet. Never throws (the store keeps its failure).
    QCoro::Task<void> prepareDetail();

    // The reload timer's handler: a load.
    void onReloadTimer();

Q_SIGNALS:
    void changed();

private:

    QPointer<WorkspaceController> m_ws;
    QPointer<BookingStore> m_store;
    QPointer<WorkerApi> m_api;
    Clock *m_clock;
    QList<Booking> m_today;
    QList<Booking> m_pending;
    QList<Conversation> m_conversations;
    bool m_loaded = false;
    std::optional<QString> m_error;
    QTimer *m_timer = nullptr;
};

} // namespace tovalia
