// The account's other workspaces, watched from the outer shell: their status every 30 s while
// the console is in front, per workspace a badge, a has-new mark and a pulse, desktop notices
// when pending bookings or hand-overs grow there, and a click on such a notice switches to
// that workspace and opens the matching page.
#pragma once

#include "core/json.h"
#include "core/native_notifications.h"
#include "core/worker_token_cache.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace tovalia {

class AuthController;
struct CloudStatus;
struct WorkspaceRef;

struct OaCounts {
    qint64 unread = 0;
    qint64 manual = 0;
    qint64 pending = 0;

    // From a GET "/v1/status" reply: "inbox"."unread" (else the top-level "unread"),
    // "inbox"."manual_open" and "bookings_pending".
    static OaCounts fromStatus(const Json &reply);
    static OaCounts fromCloud(const CloudStatus &status);
    QString toString() const;
    friend bool operator==(const OaCounts &, const OaCounts &) = default;
};
size_t qHash(const OaCounts &c, size_t seed = 0);

// How much each count grew (0 when it did not).
struct OaDiff {
    qint64 unread = 0;
    qint64 manual = 0;
    qint64 pending = 0;

    static OaDiff between(const OaCounts &before, const OaCounts &after);
    bool any() const { return unread > 0 || manual > 0 || pending > 0; }
};

// What the watcher knows of one other workspace.
struct OaActivity {
    std::optional<OaCounts> baseline; // field-wise lowest since the activity was created
    std::optional<OaCounts> latest;
    QString name;                     // the LINE bot's display name, empty when unknown
    QString pictureUrl;
    int pulse = 0;                    // grows whenever any count grew
    bool error = false;               // the last poll failed

    // Takes new counts; returns the growth over the latest ones (none the first time).
    OaDiff apply(const OaCounts &counts);
    bool hasNew() const;
    int badge() const;
};

struct OaPendingRoute {
    QString workspaceId;
    QString entry; // a navigation entry id
};

class CrossOaWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstDelay{3000};
    static constexpr std::chrono::milliseconds kInterval{30000};
    static constexpr std::chrono::milliseconds kResumeDelay{1000};
    static constexpr std::chrono::milliseconds kStatusTimeout{15000};
    static constexpr qint64 kNoticeIdBase = 900'000'000;

    // `native` is the process's notification channel; `nam` outlives the watcher.
    CrossOaWatcher(AuthController *auth, NativeNotifications *native, QNetworkAccessManager *nam,
                   QObject *parent = nullptr);
    ~CrossOaWatcher() override;

    // Once: follows the application's state, listens to clicks, first pass after 3 s.
    void start();
    void stop();
    // One pass over all other deployed workspaces, in parallel.
    QCoro::Task<void> pollNow();
    const OaActivity *activityOf(const QString &workspaceId) const;
    int badgeOf(const QString &workspaceId) const;
    int pulseOf(const QString &workspaceId) const;
    int otherTotal() const;
    int pulseTotal() const;
    QString nameOf(const QString &workspaceId) const;
    // Hands over the last status of a workspace whose inner shell ends.
    void seed(const QString &workspaceId, const std::optional<CloudStatus> &status);
    void openFromNotification(const QString &workspaceId, const QString &kind);
    // The pending route's entry when it belongs to that workspace (and clears it).
    std::optional<QString> takePendingRoute(const QString &workspaceId);
    const std::optional<OaPendingRoute> &pendingRoute() const { return m_pendingRoute; }
    void dispose();

    WorkerTokenCache &tokens() { return *m_tokens; }
    // The workspaces a pass polls, in the account's order.
    QList<WorkspaceRef> targets() const;
    // Applies a status reply of another workspace; true when a count grew.
    bool applyStatus(const QString &workspaceId, const Json &reply);
    // The notice for growth `n` to the total `t` of "booking" or "handoff".
    AppNotification buildNotification(const QString &workspaceId, const QString &kind, qint64 n, qint64 t);
    static QString routeFor(const QString &kind);

    bool started() const { return m_started; }
    bool foreground() const { return m_foreground; }
    bool busy() const { return m_busy; }
    bool disposed() const { return m_disposed; }

    // The one-shot timer and the handlers of the timer and of the application's state (tests
    // call them directly).
    const QTimer &timer() const { return m_timer; }
    void onTimer();
    void onApplicationState(Qt::ApplicationState state);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> pollOne(QString workspaceId);
    QCoro::Task<void> passThenSchedule();
    void schedule(std::optional<std::chrono::milliseconds> delay = std::nullopt);
    void onAuthChanged();
    void onNativeTap(const QVariantMap &payload);
    void raise(const QString &workspaceId, const QString &kind, qint64 n, qint64 t);
    std::optional<QString> currentId() const;
    void notify();

    QPointer<AuthController> m_auth;
    QPointer<NativeNotifications> m_native;
    QNetworkAccessManager *m_nam;
    WorkerTokenCache *m_tokens;
    QHash<QString, OaActivity> m_activities;
    std::optional<QString> m_lastCurrent;
    QTimer m_timer;
    QMetaObject::Connection m_authConnection;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_tapConnection;
    bool m_started = false;
    bool m_foreground = true;
    bool m_busy = false;
    bool m_disposed = false;
    qint64 m_sequence = 0;
    std::optional<OaPendingRoute> m_pendingRoute;
};

} // namespace tovalia
