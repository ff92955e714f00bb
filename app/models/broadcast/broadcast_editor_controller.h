// The cloud side of the broadcast editor: the broadcast as last stored, saving it (created once,
// then changed), the test send, the send with the quota question and the forced send after it,
// and the progress poll while it is sending. The editor view validates, asks its questions and
// draws; it answers the quota question and shows the snack bars through the hooks.
#pragma once

#include "models/broadcast/broadcast_api.h"
#include "models/broadcast/broadcast_models.h"
#include "models/customer/customer_segment.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tovalia {

struct BroadcastEditorHooks {
    // A snack bar line; `error` in the error look.
    std::function<void(const QString &text, bool error)> snack;
    // The service refused for the LINE quota with `message`: true sends with force.
    std::function<QCoro::Task<bool>(const QString &message)> askQuota;
};

class BroadcastEditorController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;

    // `api` is kept by the page, which outlives the editor.
    BroadcastEditorController(BroadcastApi *api, std::optional<Broadcast> broadcast, QObject *parent = nullptr);

    BroadcastEditorHooks &hooks() { return m_hooks; }
    const std::optional<Broadcast> &broadcast() const { return m_b; }
    bool busy() const { return m_busy; }
    // Something was stored or moved on: the list loads again when the editor closes.
    bool touched() const { return m_touched; }
    QTimer *pollTimer() { return &m_pollTimer; }

    // Creates the broadcast, or changes the one stored; its id, none after a failure (told by
    // snack). `quiet`: no snack after success.
    QCoro::Task<std::optional<qint64>> save(QString title, CustomerSegment segment, QList<BroadcastMessage> messages,
                                            bool quiet);
    // The test send of stored broadcast `id` to one LINE user.
    QCoro::Task<void> test(qint64 id, QString lineUserId);
    // Sends stored broadcast `id`, at `at` when given; a quota refusal is asked about once and
    // sent with force when confirmed. After success `closeRequested(true)`.
    QCoro::Task<void> send(qint64 id, bool force, std::optional<QDateTime> at);
    // Reads the broadcast again (after the editor opened).
    QCoro::Task<void> reread();
    // The poll timer's handler: reads it again and tells the list it may have moved on.
    QCoro::Task<void> pollNow();
    // Polls while the broadcast is sending.
    void pollProgress();

Q_SIGNALS:
    void changed();
    // The stored broadcast was replaced.
    void broadcastChanged();
    void closeRequested(bool changed);

private:
    QCoro::Task<void> readAgain(bool polled);
    void setBusy(bool busy);
    void snack(const QString &text, bool error = false);

    BroadcastApi *m_api;
    BroadcastEditorHooks m_hooks;
    std::optional<Broadcast> m_b;
    bool m_busy = false;
    bool m_touched = false;
    QTimer m_pollTimer;
};

} // namespace tovalia
