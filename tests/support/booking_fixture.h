// What the booking screens' tests stand on: a signed-in shop owner of one deployed workspace on a
// fake cloud service with the booking back end, and the workspace controller, the cloud client and
// the booking store over it. Header-only: it needs the widgets library, which the rest of the test
// support does without.
#pragma once

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_booking_service.h"
#include "fake_cloud_service.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/booking_data.h"
#include "workspace_json.h"

#include <QWidget>
#include <memory>

namespace tovalia::test {

struct BookingFixture : SignedInFixture {
    std::unique_ptr<FakeCloudService> cloud;
    FakeBookingService *fake = nullptr; // owned by the cloud
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<BookingData> data;
    std::unique_ptr<QWidget> window;

    // The account server and a listening cloud service with the booking back end; false when
    // either cannot listen. Routes of other fakes go on the cloud before `signInToShop`.
    [[nodiscard]] bool startBookingCloud()
    {
        if (!startAccountServer())
            return false;
        cloud = std::make_unique<FakeCloudService>();
        if (!cloud->start())
            return false;
        fake = new FakeBookingService(*cloud);
        return true;
    }

    // Workspace "ws-1", the shop `shop` on the cloud, for a member of `role`.
    Json shopWorkspace(const QString &shop = QStringLiteral("小島咖啡"), const QString &role = QStringLiteral("owner")) const
    {
        return deployedWorkspace(QStringLiteral("ws-1"), shop, role, cloud->baseUrl().toString());
    }

    // The owner "老闆" signed in to `workspace` (by default `shopWorkspace()`), with its controller
    // loaded and the client and the booking store over it.
    void signInToShop() { signInToShop(shopWorkspace()); }
    void signInToShop(const Json &workspace)
    {
        rememberSignIn(shopOwner(QStringLiteral("老闆"), {workspace}), QStringLiteral("ws-1"));
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        data = std::make_unique<BookingData>(ws.get(), api.get());
    }

    // A shown window of `width` × `height` for the views under test.
    QWidget *openWindow(int width, int height)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        window->show();
        return window.get();
    }

    // Ends it all, the views first and the account server last.
    void endBookingFixture()
    {
        window.reset();
        data.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        fake = nullptr;
        stopAccountServer();
    }
};

} // namespace tovalia::test
