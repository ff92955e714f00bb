// The controller of the one conversation open in the inbox: its messages (the server's and the
// ones being sent), its detail, the 15-second poll of new messages, replies and notes with request
// keys, older pages, and versioned changes. The conversation list creates it, feeds it newer
// copies and disposes of it; the thread pane and the customer panel listen and call it.
#pragma once

#include "core/json.h"
#include "models/inbox/inbox_models.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>

namespace tovalia {

class Clock;
class ServerClock;
class WorkerApi;

class ConvController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 15000;
    static constexpr int kFullPollEvery = 6;
    static constexpr int kPage = 50;

    // `api`, `clock` and the device clock behind it outlive the controller, or the controller is
    // disposed first. `isActive` tells whether the list is shown and the application active;
    // `onConversation` updates the list's row with every conversation adopted from the
    // controller's own calls.
    ConvController(WorkerApi *api, ServerClock *clock, Conversation conversation, std::function<bool()> isActive,
                   std::function<void(const Conversation &)> onConversation, QObject *parent = nullptr);
    ~ConvController() override;

    // First load and read mark side by side, then the poll timer.
    void start();
    // New messages: after the newest known id, or the latest page every sixth poll and while no
    // message is known. Without `force` it waits for an active list and no send in flight.
    QCoro::Task<void> poll(bool force = false);
    QCoro::Task<void> refreshDetail();
    QCoro::Task<void> retryInitial();
    QCoro::Task<void> loadOlder();
    // Adds a local message and posts it; completes when its request has settled.
    QCoro::Task<void> send(QString text, bool isNote);
    // Posts a failed local message again under its request key.
    QCoro::Task<void> retryLocal(Message message);
    // Sends the text of a message the server failed to deliver again, as a new reply.
    QCoro::Task<void> retryServerFailed(Message message);
    void discardLocal(const Message &message);
    // A versioned change of the conversation; every failure (409 included) reaches the caller.
    QCoro::Task<void> patch(Json fields);
    // The list's newer copy of the conversation; polls when it brings something new.
    void updateFromList(const Conversation &conversation);
    void applyTags(const QStringList &tags);
    void applyStaff(std::optional<qint64> staffMemberId);
    // Stops everything: later replies change nothing and nobody is notified.
    void dispose();

    const Conversation &conversation() const { return m_conv; }
    const std::optional<ConversationDetail> &detail() const { return m_detail; }
    const std::optional<QString> &detailError() const { return m_detailError; }
    const QList<Message> &messages() const { return m_messages; }
    const QList<Message> &pending() const { return m_pending; }
    const QSet<qint64> &retried() const { return m_retried; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasMore() const { return m_hasMore; }
    bool loadingOlder() const { return m_loadingOlder; }
    int pollCount() const { return m_pollCount; }
    int sendsInFlight() const { return m_sendsInFlight; }
    bool isDisposed() const { return m_disposed; }
    const QTimer &pollTimer() const { return m_pollTimer; }

public Q_SLOTS:
    // The poll timer's tick.
    void onPollTimer();

Q_SIGNALS:
    void changed();

private:
    WorkerApi *api() const;
    QString base() const;
    void notify();
    QCoro::Task<void> loadInitial();
    QCoro::Task<void> markRead();
    QCoro::Task<void> post(Message message);
    void setConv(const Conversation &incoming);
    // A copy of a lower version than the one shown: it was read before a versioned change whose
    // result is shown already, and adopting it would undo that change.
    bool isStale(const Conversation &incoming) const;
    // `incoming` with the current name and picture where its own are empty and the staff link kept.
    Conversation adopted(const Conversation &incoming) const;
    void merge(const QList<Message> &fetched);
    void replacePending(const QString &requestKey, const std::function<void(Message &)> &change);

    QPointer<WorkerApi> m_api;
    QPointer<ServerClock> m_clock;
    const Clock *m_device;
    const qint64 m_id; // the conversation's id: every path is built from it
    Conversation m_conv;
    std::function<bool()> m_isActive;
    std::function<void(const Conversation &)> m_onConversation;

    std::optional<ConversationDetail> m_detail;
    std::optional<QString> m_detailError;
    QList<Message> m_messages; // by id ascending, one per id
    QList<Message> m_pending;  // in sending order
    QSet<qint64> m_retried;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_hasMore = false;
    bool m_loadingOlder = false;
    QTimer m_pollTimer;
    int m_pollCount = 0;
    bool m_polling = false;
    int m_sendsInFlight = 0;
    int m_localSeq = 0;
    bool m_disposed = false;
};

} // namespace tovalia
