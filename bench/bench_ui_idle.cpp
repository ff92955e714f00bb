// What the console costs while nobody uses it: signed in to the demo's shop (started beside this
// program, from the same build, its customer silent unless `live` is given), on the inbox with its
// list shown and the window active, the console's own processor time over SECONDS (60 unless
// given) is printed as a share of one core, with the requests that ran meanwhile (a list poll
// every 3 s while the window is active, the notifications every 10 s) and what was painted.
//
//   bench_ui_idle [SECONDS] [live]
#include "bench_demo_console.h"
#include "pages/inbox/inbox_list_pane.h"

#include <QApplication>
#include <QListView>
#include <QNetworkReply>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {

double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    startLikeTheConsole();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    DemoServiceProcess service;
    const bool live = argc > 2 && QByteArray(argv[2]) == "live";
    if (!service.start(live ? QStringList() : QStringList{u"--quiet"_s}))
        return std::fprintf(stderr, "the demo service did not start\n"), 1;
    DemoConsole console(service.accountServer());
    if (!console.ready())
        return 1;
    HomeShell &home = *console.home();
    home.activateWindow();
    console.go(u"inbox.all"_s);
    InboxListPane *pane = nullptr;
    if (!spinUntil([&] {
            if (!pane)
                pane = home.findChild<InboxListPane *>();
            return pane && pane->isVisible() && pane->list()->model() && pane->list()->model()->rowCount() > 0;
        }, 30000))
        return std::fprintf(stderr, "the inbox did not show\n"), 1;
    spinUntil([] { return false; }, 3000); // the first polls, pictures and fades settle

    int requests = 0;
    QObject::connect(console.nam(), &QNetworkAccessManager::finished, [&] { ++requests; });
    PaintCounter painted;
    app.installEventFilter(&painted);
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, &QCoreApplication::quit);
    end.start(seconds * 1000);
    app.exec();
    const double used = cpuSeconds() - before;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    std::printf("idle on the inbox for %.0f s (window %s%s): %.2f %% of one core (%.3f s of processor time), %d requests\n",
                elapsed, QGuiApplication::applicationState() == Qt::ApplicationActive ? "active" : "not active",
                live ? ", a customer writing in" : "",
                100.0 * used / elapsed, used, requests);
    for (auto it = painted.byClass.cbegin(); it != painted.byClass.cend(); ++it)
        std::printf("  painted %s %d times, %lld pixels\n", qPrintable(it.key()), it->first, it->second);
    return 0;
}
