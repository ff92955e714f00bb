// What the booking screens' tests stand on: a signed-in shop owner of one deployed workspace on a
// fake cloud service with the booking back end, and the booking store over it. Header-only: it
// needs the widgets library, which the rest of the test support does without.
#pragma once

#include "fake_booking_service.h"
#include "widgets/booking_data.h"
#include "workspace_fixture.h"

#include <QWidget>
#include <memory>

namespace tovalia::test {

struct BookingFixture : WorkspaceFixture {
    FakeBookingService *fake = nullptr; // owned by the cloud
    std::unique_ptr<BookingData> data;
    std::unique_ptr<QWidget> window;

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
        fake = nullptr;
        endWorkspace();
    }
};

} // namespace tovalia::test
