// The state of the broadcast list: the broadcasts with the newest sending ones read again after
// each load, the shop's LINE quota, the poll while a broadcast is sending, and the cancel and the
// deletion of a broadcast. Loads may overlap (a poll during a pull to refresh): a load started
// before the one already shown changes nothing. The section view draws it and asks the questions.
#pragma once

#include "models/broadcast/broadcast_api.h"
#include "models/broadcast/broadcast_models.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

namespace tovalia {

class BroadcastListController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;
    // At most this many sending broadcasts are read again after each list load.
    static constexpr int kMaxRereads = 5;

    // `api` is kept by the page, which outlives the list.
    explicit BroadcastListController(BroadcastApi *api, QObject *parent = nullptr);

    // Asked at each poll: true while polls are dropped (the editor is open).
    std::function<bool()> pollPaused;

    BroadcastApi *api() const { return m_api; }
    const std::optional<QList<Broadcast>> &items() const { return m_items; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loadsRunning > 0; }
    const std::optional<MessageQuota> &quota() const { return m_quota; }
    const std::optional<QString> &quotaError() const { return m_quotaError; }
    bool lineMissing() const { return m_lineMissing; }
    QTimer *pollTimer() { return &m_poll; }

    // The list, then the newest sending broadcasts read again one by one; schedules the next poll.
    QCoro::Task<void> load();
    QCoro::Task<void> loadQuota();
    // The list and the quota.
    void reloadAll();
    // The poll timer's handler: a new load unless paused.
    void pollTick();
    void stopPolling() { m_poll.stop(); }
    // Cancels or deletes a broadcast (the api must be there): on success the list loads again
    // (the quota stays as it was) and none is returned; else the failure's text.
    QCoro::Task<std::optional<QString>> cancel(qint64 id);
    QCoro::Task<std::optional<QString>> remove(qint64 id);

Q_SIGNALS:
    // Anything changed: the loading flag, the list, its error or the quota.
    void changed();
    // The list or its error was replaced.
    void listChanged();
    void quotaChanged();

private:
    void schedulePoll();
    // `cancelling`: cancels broadcast `id`, else deletes it.
    QCoro::Task<std::optional<QString>> change(qint64 id, bool cancelling);

    BroadcastApi *m_api;
    std::optional<QList<Broadcast>> m_items;
    std::optional<QString> m_error;
    int m_loadsRunning = 0;
    quint64 m_loadsStarted = 0;
    quint64 m_loadShown = 0; // the latest started load whose answer was taken
    std::optional<MessageQuota> m_quota;
    std::optional<QString> m_quotaError;
    bool m_lineMissing = false;
    QTimer m_poll;
};

} // namespace tovalia
