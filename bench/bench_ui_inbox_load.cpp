// The inbox as a busy shop opens it: the demo service (started beside this program, from the same
// build) holds N more conversations (10,000 unless given); the console signs in, goes to the inbox
// and times the first showing of the list (from the page being asked for to the list painted with
// its rows), and the longest the UI thread was held up meanwhile (the lateness of a 1 ms timer).
// Each run signs in afresh; medians are printed.
//
//   bench_ui_inbox_load [CONVERSATIONS] [RUNS]
#include "bench_demo_console.h"
#include "pages/inbox/inbox_list_pane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    startLikeTheConsole();
    TimedApplication app(argc, argv);
    const int size = argc > 1 ? std::max(0, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    DemoServiceProcess service;
    if (!service.start({u"--conversations"_s, QString::number(size)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }

    std::vector<double> shown, stall;
    for (int run = 0; run < runs; ++run) {
        DemoConsole console(service.accountServer());
        if (!console.ready())
            return 1;
        HomeShell &home = *console.home();
        InnerShellState *state = console.state();

        // The UI thread's lateness: a 1 ms timer whose ticks should follow each other closely.
        double worst = 0;
        QElapsedTimer since;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, since.nsecsElapsed() / 1e6);
            since.restart();
        });
        since.start();
        tick.start();
        app.longest = {};
        QElapsedTimer timer;
        timer.start();
        state->go(u"inbox.all"_s);
        InboxListPane *pane = nullptr;
        const bool ok = spinUntil([&] {
            if (!pane)
                pane = home.findChild<InboxListPane *>();
            return pane && pane->isVisible() && pane->list()->model() && pane->list()->model()->rowCount() > 0;
        }, 30000);
        QCoreApplication::processEvents(); // the list's first paint
        shown.push_back(timer.nsecsElapsed() / 1e6);
        tick.stop();
        stall.push_back(worst);
        if (!ok) {
            std::fprintf(stderr, "the list did not show\n");
            return 1;
        }
        std::printf("run %d: %d rows shown after %.1f ms, longest UI hold-up %.1f ms (longest event %.1f ms: %s)\n",
                    run + 1, pane->list()->model()->rowCount(), shown.back(), stall.back(), app.longest.ms,
                    qPrintable(app.longest.what));
    }
    std::printf("inbox of %d more conversations: first shown %.1f ms, longest UI hold-up %.1f ms (medians of %d)\n",
                size, median(shown), median(stall), runs);
    return 0;
}
