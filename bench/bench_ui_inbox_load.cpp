// The inbox as a busy shop opens it: the demo service (started beside this program, from the same
// build) holds N more conversations (10,000 unless given); the console signs in, goes to the inbox
// and times the first showing of the list (from the page being asked for to the list painted with
// its rows), and the longest the UI thread was held up while the inbox first shows: from the page
// being asked for until its list has rows, the page's fade has ended and the live page is painted.
// Beside them the toolkit's own list of as many rows (of one height) shown in a window of the same
// size, the floor a painted list can be held to. Each run signs in afresh; medians are printed.
//
//   bench_ui_inbox_load [CONVERSATIONS] [RUNS]
#include "bench_demo_console.h"
#include "bench_stall.h"
#include "pages/inbox/inbox_list_pane.h"
#include "screens/shell_view.h"
#include "widgets/shell/shell_fade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <cstdio>
#include <vector>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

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
    QStringList texts;
    StallWatch watch;
    for (int run = 0; run < runs; ++run) {
        DemoConsole console(service.accountServer());
        if (!console.ready())
            return 1;
        HomeShell &home = *console.home();

        app.longest = {};
        watch.start();
        QElapsedTimer timer;
        timer.start();
        console.go(u"inbox.all"_s);
        InboxListPane *pane = nullptr;
        const bool ok = spinUntil([&] {
            if (!pane)
                pane = home.findChild<InboxListPane *>();
            return pane && pane->isVisible() && pane->list()->model() && pane->list()->model()->rowCount() > 0;
        }, 30000);
        QCoreApplication::processEvents(); // the list's first paint
        shown.push_back(timer.nsecsElapsed() / 1e6);
        // The page's fade to its end, and the live page painted.
        ShellFadeIn *fade = home.innerView()->fade();
        spinUntil([&] { return !fade || !fade->isRunning(); }, 5000);
        spinUntil([] { return false; }, 100);
        stall.push_back(watch.stop());
        if (!ok) {
            std::fprintf(stderr, "the list did not show\n");
            return 1;
        }
        if (texts.isEmpty()) {
            const QAbstractItemModel *model = pane->list()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                texts << model->index(row, 0).data().toString();
        }
        std::printf("run %d: %d rows shown after %.1f ms, longest UI hold-up while it first shows %.1f ms "
                    "(longest event %.1f ms: %s)\n",
                    run + 1, pane->list()->model()->rowCount(), shown.back(), stall.back(), app.longest.ms,
                    qPrintable(app.longest.what));
    }
    const ListFloor floor = plainListFloor(texts, texts, QSize(1280, 860), 5, true);
    std::printf("inbox of %d more conversations: first shown %.1f ms, longest UI hold-up while it first shows %.1f ms "
                "(medians of %d); a plain QListView of as many rows shown: %.1f ms\n",
                size, medianOf(shown), medianOf(stall), runs, floor.shown);
    return 0;
}
