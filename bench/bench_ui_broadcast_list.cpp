// The broadcast list at a busy shop's size: the demo service holds N more broadcasts (1,000 unless
// given); each run signs in afresh and opens the broadcast section. Timed: the longest the UI
// thread was held up from asking for the section until its rows are painted, and then over a
// reload that finds nothing changed (the refresh button's); beside them the toolkit's own list of
// the same titles shown in a window of the same size. Medians are printed.
//
//   bench_ui_broadcast_list [BROADCASTS] [RUNS]
#include "bench_demo_console.h"
#include "bench_stall.h"
#include "models/broadcast/broadcast_list_controller.h"
#include "widgets/broadcast/broadcast_list.h"
#include "widgets/broadcast/broadcast_rows.h"

#include <QApplication>
#include <cstdio>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    startLikeTheConsole();
    TimedApplication app(argc, argv);
    const int size = argc > 1 ? std::max(0, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    DemoServiceProcess service;
    if (!service.start({u"--broadcasts"_s, QString::number(size)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    std::vector<double> shown, reloaded;
    QStringList titles;
    StallWatch watch;
    for (int run = 0; run < runs; ++run) {
        DemoConsole console(service.accountServer());
        if (!console.ready())
            return 1;
        watch.start();
        app.longest = {};
        console.go(u"customers.broadcast"_s);
        BroadcastRowsView *rows = nullptr;
        const bool ok = spinUntil([&] {
            if (!rows)
                rows = console.home()->findChild<BroadcastRowsView *>();
            return rows && rows->isVisible() && rows->broadcasts()->rowCount() > 0;
        }, 60000);
        spinUntil([] { return false; }, 100); // the rows painted
        shown.push_back(watch.stop());
        if (!ok) {
            std::fprintf(stderr, "the list did not show\n");
            return 1;
        }
        const Broadcast first = rows->broadcasts()->at(0);
        std::printf("run %d: %d rows shown, longest UI hold-up %.1f ms (longest event %.1f ms: %s)\n", run + 1,
                    rows->broadcasts()->rowCount(), shown.back(), app.longest.ms, qPrintable(app.longest.what));
        if (titles.isEmpty())
            for (const Broadcast &b : rows->broadcasts()->broadcasts())
                titles << b.displayTitle();

        auto *section = console.home()->findChild<BroadcastSectionView *>();
        auto *list = section ? section->findChild<BroadcastListController *>() : nullptr;
        if (!list)
            continue;
        watch.start();
        app.longest = {};
        awaitTask([](BroadcastListController *l) -> QCoro::Task<bool> {
            co_await l->load();
            co_return true;
        }(list));
        spinUntil([] { return false; }, 100);
        reloaded.push_back(watch.stop());
    }
    const ListFloor floor = plainListFloor(titles, titles, QSize(1280, 860), 5);
    std::printf("broadcast list of %d more broadcasts: first shown, longest UI hold-up %.1f ms; reload that changes "
                "nothing %.1f ms (medians of %d); a plain QListView of the same titles shown: %.1f ms\n",
                size, medianOf(shown), medianOf(reloaded), runs, floor.shown);
    return 0;
}
