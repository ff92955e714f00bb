// The objects of one signed-in shop that outlive its pages: the one client of the shop's cloud
// service and the stores of its data. The inner shell makes a scope when a shop's workspace is
// entered and ends it when the shop is left (sign-out, another shop, quitting). Pages and widgets
// borrow what it holds and never own it, so the end of a page never aborts a write.
//
// Ending is in three steps: `ending` is emitted at once (every overlay and dialog of the shop
// closes itself on it, see AppDialog); the writes already sent may finish within
// kWriteDeadline (one still running then is aborted and logged); then the scope deletes itself
// with the client and the stores. A write that has been sent needs nothing but the client.
#pragma once

#include "core/workspace_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QNetworkAccessManager;

namespace tovalia {

class AiMissesStore;
class AiSettingsStore;
class BookingStore;
class CannedRepliesController;
class CustomerTagStore;
class KbStore;
class WorkerApi;

class WorkspaceScope : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWriteDeadline{5000};

    // The scope of `ws`'s shop. The newest scope is the current one (see current()).
    WorkspaceScope(WorkspaceController *ws, QNetworkAccessManager *nam, QObject *parent = nullptr);
    ~WorkspaceScope() override;

    // The scope of the shop the console shows now; none while no shop is open or after its end
    // began.
    static WorkspaceScope *current();
    // The scope of a workspace controller, none when it has none (or its end began).
    static WorkspaceScope *of(const WorkspaceController *ws);

    WorkspaceController *ws() const { return m_ws; }
    // The shop's one cloud-service client.
    WorkerApi *api() const { return m_api; }
    // The shop's stores, each made on first use.
    BookingStore *bookings();
    CustomerTagStore *customerTags();
    CannedRepliesController *cannedReplies();
    AiSettingsStore *aiSettings();
    KbStore *knowledgeBase();
    AiMissesStore *aiMisses();

    bool isEnding() const { return m_ending; }
    // Begins the end (see above). Safe to call twice.
    void end();
    // The deadline's handler: aborts what still runs and lets the scope go.
    void onWriteDeadline();

Q_SIGNALS:
    // The shop is being left: its overlays and dialogs close now.
    void ending();

private:
    void finish();
    template <typename Store, typename Make>
    Store *made(Store *&slot, Make make);

    QPointer<WorkspaceController> m_ws;
    WorkerApi *m_api = nullptr;
    // The stores, in the order they go (before the client).
    QList<QObject *> m_stores;
    BookingStore *m_bookings = nullptr;
    CustomerTagStore *m_tags = nullptr;
    CannedRepliesController *m_canned = nullptr;
    AiSettingsStore *m_aiSettings = nullptr;
    KbStore *m_kb = nullptr;
    AiMissesStore *m_misses = nullptr;
    QTimer m_deadline;
    bool m_ending = false;
    bool m_finished = false;
};

} // namespace tovalia
