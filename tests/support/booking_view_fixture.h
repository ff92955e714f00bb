// What the booking views' tests stand on: the booking fixture and a window to show the views in.
// Header-only: it needs the widgets library, which the rest of the test support does without.
#pragma once

#include "booking_fixture.h"

#include <QWidget>
#include <memory>

namespace tovalia::test {

struct BookingViewFixture : BookingFixture {
    std::unique_ptr<QWidget> window;

    // A shown window of `width` × `height` for the views under test.
    QWidget *openWindow(int width, int height)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        window->show();
        return window.get();
    }

    // Ends it all, the views first and the account server last.
    void endViewFixture()
    {
        window.reset();
        endBookingFixture();
    }
};

} // namespace tovalia::test
