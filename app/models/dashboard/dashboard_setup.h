// The dashboard's setup facts: which first steps of a deployed shop are done. The status's
// "setup" member gives what it knows; the rest is asked of the cloud service, five requests at
// once, once per worker address and again after each refresh.
#pragma once

#include "core/json.h"
#include "models/dashboard/dashboard_rules.h"

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// The "done" tests of the five requested facts, over the decoded replies.
bool setupKbDone(const Json &reply);       // GET "/v1/kb": an item whose "status" is not "disabled"
bool setupServicesDone(const Json &reply); // GET "/v1/services": a non-empty "items"
bool setupHoursDone(const Json &reply);    // GET "/v1/schedules" of the shop: a non-empty "items"
bool setupRichMenuDone(const Json &reply); // GET "/v1/rich-menu-groups": a "default_group_id"
bool setupNotifyDone(const Json &reply);   // GET "/v1/settings": a hand-over or booking recipient
// The boolean members of the status's "setup" object, in the items' order.
SetupFacts setupFactsFromStatus(const Json &statusRaw);

class DashboardSetupLoader : public QObject {
    Q_OBJECT
public:
    // `api` is the shop's client; both it and `ws` outlive the loader or end with it.
    DashboardSetupLoader(WorkspaceController *ws, WorkerApi *api, QObject *parent = nullptr);

    const std::optional<SetupFacts> &facts() const { return m_facts; }
    bool busy() const { return m_busy; }

    // Starts a load when the shop is deployed with a worker address, the role may change
    // settings, no load runs and the facts were not loaded for this address yet.
    void maybeLoad();
    // Forgets the address loaded for, reloads the workspace and then loads again.
    QCoro::Task<void> refresh();

Q_SIGNALS:
    // The facts were replaced.
    void changed();

private:
    QCoro::Task<void> load(QString workerUrl);
    static QCoro::Task<std::optional<bool>> ask(QPointer<WorkerApi> api, QString key);

    QPointer<WorkspaceController> m_ws;
    QPointer<WorkerApi> m_api;
    std::optional<SetupFacts> m_facts;
    std::optional<QString> m_loadedFor;
    bool m_busy = false;
};

} // namespace tovalia
