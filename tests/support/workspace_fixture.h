// A signed-in member of one deployed workspace on a fake cloud service, with the workspace
// controller and the cloud client over it: what the tests of screens that talk to the cloud stand
// on. Header-only, like the fixtures built on it.
#pragma once

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "shop_scope.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "workspace_json.h"

#include <memory>

namespace tovalia::test {

struct WorkspaceFixture : SignedInFixture {
    std::unique_ptr<FakeCloudService> cloud;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    // The shop's scope, open after openScope or signInScoped only.
    ShopScope scope;

    // The account server and a listening cloud service; false when either cannot listen. Routes go
    // on the cloud before `signInTo`.
    [[nodiscard]] bool startCloud()
    {
        if (!startAccountServer())
            return false;
        cloud = std::make_unique<FakeCloudService>();
        return cloud->start();
    }

    // Workspace "ws-1", the shop `shop` on the cloud, for a member of `role`.
    Json shopWorkspace(const QString &shop = QStringLiteral("小島咖啡"), const QString &role = QStringLiteral("owner")) const
    {
        return deployedWorkspace(QStringLiteral("ws-1"), shop, role, cloud->baseUrl().toString());
    }

    // `shopWorkspace` on cloud service `version`, which the workspace record and the service's
    // status both report (so no update is offered).
    Json shopWorkspaceAt(const QString &version, const QString &role = QStringLiteral("owner"))
    {
        Json record = shopWorkspace(QStringLiteral("小島咖啡"), role);
        record["worker_version"] = version.toStdString();
        record["latest_worker_version"] = version.toStdString();
        cloud->status["version"] = version.toStdString();
        return record;
    }

    // The owner "老闆" signed in to `workspace`, with its controller loaded and the client over it.
    void signInTo(const Json &workspace)
    {
        rememberSignIn(shopOwner(QStringLiteral("老闆"), {workspace}), QStringLiteral("ws-1"));
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
    }

    // The shop's scope over `ws`, as the shell makes it when the shop is entered: what takes its
    // client from the scope finds this one.
    WorkspaceScope *openScope() { return scope.open(ws.get(), &nam); }

    // `signInTo`, and the shop's scope over the workspace, as the console enters it: the pages
    // take their client and stores from it.
    void signInScoped(const Json &workspace)
    {
        signInTo(workspace);
        openScope();
    }

    // Ends the scope, the client, the workspace, the cloud and the account server, in that order.
    void endWorkspace()
    {
        scope.close();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }
};

} // namespace tovalia::test
