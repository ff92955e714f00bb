// The current workspace's notification feed (GET "/v1/notifications"): polled while the inner
// shell lives, kept as the latest notifications with their unseen marks for the badges and the
// dashboard, and shown on the desktop as they arrive.
#pragma once

#include "core/native_notifications.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

class NotificationWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;     // a reply this long means more are waiting
    static constexpr int kRecentMax = 50;
    static constexpr int kKnownMax = 1000;   // beyond this, only the highest kKnownKeep ids stay
    static constexpr int kKnownKeep = 500;
    static constexpr int kIntervalSecs = 10;
    static constexpr int kCatchUpSecs = 1;
    static constexpr int kMaxBackoffSecs = 300;
    static constexpr int kNotFoundFailures = 5; // a 404 waits the longest at once

    // `ws` is the workspace the shell shows; `native` the process's notification channel.
    NotificationWatcher(WorkspaceController *ws, NativeNotifications *native, QObject *parent = nullptr);
    ~NotificationWatcher() override;

    // Once: listens to clicks, asks for permission and polls at once.
    void start();
    void stop();
    // One poll now (when started), then the timer again.
    QCoro::Task<void> pollNow();
    void markSeen(qint64 id);
    void markSeenWhere(const std::function<bool(const AppNotification &)> &test);
    // Newest first, at most 50.
    QList<AppNotification> recent() const { return m_recent; }
    int unseenBookings() const;
    int unseenHandoffs() const;
    bool isUnseen(qint64 id) const { return m_unseen.contains(id); }
    // A click on a phone push of the current workspace.
    void openFromPush(const QVariantMap &payload);
    // Final: no more polls, clicks or notifications.
    void dispose();

    bool started() const { return m_started; }
    bool busy() const { return m_busy; }
    bool disposed() const { return m_disposed; }
    int failures() const { return m_failures; }
    bool fullPage() const { return m_fullPage; }
    const std::optional<qint64> &cursor() const { return m_cursor; }

    // The wait before the next poll: after failures 10 × 2^min(failures, 5) s capped at 300 s,
    // else 1 s after a full page, else 10 s.
    static std::chrono::seconds delayFor(int failures, bool fullPage);

    // The one-shot poll timer and its handler (tests call it directly).
    const QTimer &timer() const { return m_timer; }
    void onTimer();

Q_SIGNALS:
    void changed();
    // A notification the user opened (a desktop click or a phone push).
    void tapped(const AppNotification &notification);

private:
    QCoro::Task<void> poll();
    QCoro::Task<void> pollThenSchedule();
    void schedule(std::optional<std::chrono::milliseconds> delay = std::nullopt);
    void onNativeTap(const QVariantMap &payload);
    void notify();

    QPointer<WorkspaceController> m_ws;
    QPointer<NativeNotifications> m_native;
    WorkerApi *m_api;
    bool m_started = false;
    bool m_busy = false;
    bool m_disposed = false;
    bool m_askedPermission = false;
    int m_failures = 0;
    bool m_fullPage = false;
    std::optional<qint64> m_cursor;
    QString m_cursorUrl;
    QSet<qint64> m_known;
    QList<AppNotification> m_recent;
    QSet<qint64> m_unseen;
    QTimer m_timer;
    QMetaObject::Connection m_tapConnection;
};

} // namespace tovalia
