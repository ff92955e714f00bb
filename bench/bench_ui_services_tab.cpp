// The services tab at a busy shop's size: the demo service holds N more services (300 unless
// given); each run signs in afresh and opens the bookings page on its services. Timed: the longest
// the UI thread was held up from asking for the tab until all its cards are built and painted
// (those beyond the first screen come a few at a time), then over a silent reload of the
// catalogue that changes nothing (the store's change is told all the same), and over scrolling
// the tab from its top to its end a screen at a time; beside them the toolkit's own list of the
// same names shown in a window of the same size. Medians are printed. Beside the first show's
// longest event stands how long the asking itself took (building the page before it shows), which
// a click on the page's entry would hold the window up for too.
//
//   bench_ui_services_tab [SERVICES] [RUNS]
#include "bench_demo_console.h"
#include "bench_stall.h"
#include "models/booking/booking_store.h"
#include "pages/booking/bookings_page.h"
#include "widgets/catalogue/booking_services_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdio>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    startLikeTheConsole();
    TimedApplication app(argc, argv);
    const int size = argc > 1 ? std::max(0, std::atoi(argv[1])) : 300;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    DemoServiceProcess service;
    if (!service.start({u"--services"_s, QString::number(size)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    std::vector<double> shown, asked, reloaded, scrolled;
    QStringList names;
    StallWatch watch;
    for (int run = 0; run < runs; ++run) {
        DemoConsole console(service.accountServer(), 1440, 900);
        if (!console.ready())
            return 1;
        watch.start();
        app.longest = {};
        QElapsedTimer asking;
        asking.start();
        console.go(u"bookings.services"_s);
        asked.push_back(asking.nsecsElapsed() / 1e6);
        BookingServicesTab *tab = nullptr;
        const bool ok = spinUntil([&] {
            if (!tab)
                tab = console.home()->findChild<BookingServicesTab *>();
            return tab && tab->isVisible() && tab->shows() == BookingServicesTab::Shows::list;
        }, 60000);
        // Every card built, laid out and painted.
        spinUntil([&] { return tab && !tab->buildingCards(); }, 60000);
        spinUntil([] { return false; }, 150);
        shown.push_back(watch.stop());
        if (!ok) {
            std::fprintf(stderr, "the tab did not show its cards\n");
            return 1;
        }
        const QString firstLongest = app.longest.what;
        const double firstLongestMs = app.longest.ms;
        const QList<Service> listed = tab->listed();
        if (names.isEmpty())
            for (const Service &s : listed)
                names << s.name;

        auto *body = console.home()->findChild<BookingsBody *>();
        BookingStore *store = body ? body->data() : nullptr;
        QString reloadLongest;
        double reloadLongestMs = 0;
        if (store) {
            app.longest = {};
            watch.start();
            awaitTask([](BookingStore *s) -> QCoro::Task<bool> {
                co_await s->loadMeta(true);
                co_return true;
            }(store));
            spinUntil([] { return false; }, 150);
            reloaded.push_back(watch.stop());
            reloadLongest = app.longest.what;
            reloadLongestMs = app.longest.ms;
        }

        QScrollBar *bar = tab->scrollArea()->verticalScrollBar();
        app.longest = {};
        watch.start();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + tab->scrollArea()->viewport()->height());
            spinUntil([] { return false; }, 20);
        }
        scrolled.push_back(watch.stop());
        std::printf("run %d: %d services, first shown with the longest UI hold-up %.1f ms (asked for in %.1f ms, longest event %.1f ms: %s); "
                    "silent reload %.1f ms (longest event %.1f ms: %s); scrolled to the end %.1f ms (longest event %.1f ms: %s)\n",
                    run + 1, int(listed.size()), shown.back(), asked.back(), firstLongestMs, qPrintable(firstLongest),
                    reloaded.empty() ? 0.0 : reloaded.back(), reloadLongestMs, qPrintable(reloadLongest), scrolled.back(), app.longest.ms,
                    qPrintable(app.longest.what));
    }
    const ListFloor floor = plainListFloor(names, names, QSize(1440, 900), 5);
    std::printf("services tab with %d more services: first shown, longest UI hold-up %.1f ms (asked for in %.1f ms); silent reload %.1f ms; "
                "scrolling %.1f ms (medians of %d); a plain QListView of the same names shown: %.1f ms\n",
                size, medianOf(shown), medianOf(asked), medianOf(reloaded), medianOf(scrolled), runs, floor.shown);
    return 0;
}
