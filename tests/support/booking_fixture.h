// What the booking screens' tests stand on: a signed-in shop owner of one deployed workspace on a
// fake cloud service with the booking back end, and the booking store over it. Header-only, and
// window-free: the views' tests add a window (booking_view_fixture.h).
#pragma once

#include "fake_booking_service.h"
#include "models/booking/booking_store.h"
#include "workspace_fixture.h"

#include <QList>
#include <memory>

namespace tovalia::test {

struct BookingFixture : WorkspaceFixture {
    FakeBookingService *fake = nullptr; // owned by the cloud
    std::unique_ptr<BookingStore> data;

    // The account server and a listening cloud service with the booking back end; false when
    // either cannot listen. Routes of other fakes go on the cloud before `signInToShop`.
    [[nodiscard]] bool startBookingCloud()
    {
        if (!startCloud())
            return false;
        fake = new FakeBookingService(*cloud);
        return true;
    }

    // The owner signed in to `workspace` (by default `shopWorkspace()`), with the booking store.
    void signInToShop() { signInToShop(shopWorkspace()); }
    void signInToShop(const Json &workspace)
    {
        signInTo(workspace);
        data = std::make_unique<BookingStore>(ws.get(), api.get());
    }

    // The same, with the store's first load (services, resources, settings) done.
    void signInLoaded() { signInLoaded(shopWorkspace()); }
    void signInLoaded(const Json &workspace)
    {
        signInToShop(workspace);
        await(data->loadMeta());
    }

    // The bodies of the settings writes the cloud has had so far, in order.
    QList<Json> settingsWrites() const
    {
        QList<Json> bodies;
        for (const RecordedRequest &r : cloud->requestsFor(QStringLiteral("PUT /v1/settings")))
            bodies << r.json.value_or(Json());
        return bodies;
    }

    // Ends it all, the store first and the account server last.
    void endBookingFixture()
    {
        data.reset();
        fake = nullptr;
        endWorkspace();
    }
};

} // namespace tovalia::test
