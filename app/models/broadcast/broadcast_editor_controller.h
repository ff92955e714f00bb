// The cloud side of the broadcast editor: the broadcast as last stored, saving it (created once,
// then changed), the test send, the send with the quota question and the forced send after it,
// the progress poll while it is sending, and whether leaving would lose unsaved choices. The
// editor view validates, asks its questions and draws; it answers the quota question and the
// question before leaving, and shows the snack bars through the hooks.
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

// What the editor holds on screen: the parts a save stores, and the choices that only a send or a
// test uses (the send mode and time, the test user id).
struct BroadcastEditorChoices {
    QString title;
    CustomerSegment segment;
    QList<BroadcastMessage> messages;
    bool scheduled = false;
    std::optional<QDateTime> at;
    QString testUserId;

    bool operator==(const BroadcastEditorChoices &) const = default;
};

struct BroadcastEditorHooks {
    // A snack bar line; `error` in the error look.
    std::function<void(const QString &text, bool error)> snack;
    // The service refused for the LINE quota with `message`: true sends with force.
    std::function<QCoro::Task<bool>(const QString &message)> askQuota;
    // Leaving would drop unsaved choices: true leaves without them.
    std::function<QCoro::Task<bool>()> askDiscard;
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

    // The choices as the editor opened with them; a save moves its stored parts on.
    void setOpened(BroadcastEditorChoices choices) { m_opened = std::move(choices); }
    // Whether leaving with `now` on screen would lose something: a broadcast that can no longer
    // change loses nothing; otherwise any choice that differs from the opened or last saved one
    // (blank messages and the title's surrounding blanks aside).
    bool unsaved(const BroadcastEditorChoices &now) const;
    // "返回列表": asks first when `now` is unsaved, then `closeRequested`.
    QCoro::Task<void> leave(BroadcastEditorChoices now);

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
    bool m_asking = false;
    BroadcastEditorChoices m_opened;
    QTimer m_pollTimer;
};

} // namespace tovalia
